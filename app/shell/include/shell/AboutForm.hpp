// frmAbout: the about box, with links to the licence and the maker's site that open through
// the maker's launcher program beside the program.
#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

namespace shell {

class AboutForm : public QDialog {
    Q_OBJECT

  public:
    explicit AboutForm(QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* MakeLink(const QString& name, const QString& caption);
    // White at rest, green and underlined while the mouse is over it.
    static void SetLinkHot(QLabel* link, bool hot);

    QPixmap background_;
    QLabel* eula_;
    QLabel* site_;
};

}  // namespace shell
