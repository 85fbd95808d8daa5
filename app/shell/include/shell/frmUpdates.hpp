// The update notice: what the newer versions bring, with the choice to update now or be
// reminded later. Escape acts as "Remind Me Later".
#pragma once

#include <QCoreApplication>
#include <QDialog>

namespace shell {

class frmUpdates : public QDialog {
    Q_OBJECT

  public:
    // Shows WhatsNewText. The update page launcher is looked for in the program folder.
    explicit frmUpdates(QWidget* owner = nullptr,
                        const QString& programFolder = QCoreApplication::applicationDirPath());

  private:
    void remindLater();
    void updateNow();

    QString programFolder_;
};

}  // namespace shell
