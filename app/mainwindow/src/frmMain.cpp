#include "mainwindow/frmMain.hpp"

#include "MainFormLayout.hpp"
#include "mainwindow/ControlsState.hpp"
#include "mainwindow/SkinSetup.hpp"
#include "shell/Messages.hpp"
#include "shell/ProductConstants.hpp"

namespace mainwindow {

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    BuildMainForm(*this);
}

frmMain::~frmMain() = default;

bool frmMain::Form_Load() {
    if (const std::optional<QString> failure = hosted_.create(ImageView1Placeholder, *this)) {
        shell::ShowMessage(*failure, shell::kStyleExclamation,
                           QStringLiteral("Error in loading..."));
        return false;
    }
    setWindowTitle(shell::AppConstants().AppName);
    ApplySkin(*this);
    SetupMainControls(*this);
    SetupFormatLists(*this);
    SetControlsState(*this, kModeNothingLoaded, false);
    return true;
}

// The conversion run fills in the encoder's and the logger's handlers.
void frmMain::FFEncoder1_Progress(int32_t, int64_t, int64_t) {}

void frmMain::FFEncoder1_Status(int32_t, int32_t, bool, const QString&) {}

void frmMain::FFLogger1_Log(int32_t, const QString&, const QString&) {}

QWidget* CreateMainWindow() {
    auto* form = new frmMain;
    if (!form->Form_Load()) {
        delete form;
        return nullptr;
    }
    return form;
}

}  // namespace mainwindow
