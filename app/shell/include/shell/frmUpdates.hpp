// The update notice: what the newer versions bring, with the choice to update now or be
// reminded later. Escape acts as "Remind Me Later".
#pragma once

#include <QDialog>

namespace shell {

class frmUpdates : public QDialog {
    Q_OBJECT

  public:
    // Shows WhatsNewText; "Update Now" starts the update page launcher beside the program.
    explicit frmUpdates(QWidget* owner = nullptr);

  private:
    void remindLater();
    void updateNow();
};

}  // namespace shell
