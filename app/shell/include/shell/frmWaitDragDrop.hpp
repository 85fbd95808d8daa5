// The small form shown while dropped folders are searched: how many files were found and
// which one was found last.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace shell {

class frmWaitDragDrop : public QDialog {
    Q_OBJECT

  public:
    // The form is a window of its own, kept above the owner's window; the caller deletes it.
    explicit frmWaitDragDrop(QWidget* owner = nullptr);

    void setTotalFile(int count);
    // Shows the name shortened in the middle when it does not fit; the whole name is the
    // label's tool tip.
    void setFileName(const QString& name);

  private:
    QLabel* totalFile_;
    QLabel* fileName_;
    QProgressBar* progress_;
};

}  // namespace shell
