#include "mainwindow/frmMain.hpp"

#include "MainFormLayout.hpp"
#include "mainwindow/ControlsState.hpp"
#include "mainwindow/SkinSetup.hpp"
#include "shell/Messages.hpp"
#include "shell/ProductConstants.hpp"

namespace mainwindow {

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    BuildMainForm(*this);
    ConnectPreviewHandlers();
    ConnectRunHandlers();
    ConnectOutputPanelHandlers();
}

frmMain::~frmMain() {
    DisconnectHandlers();
}

bool frmMain::Form_Load() {
    if (const std::optional<QString> failure = hosted_.create(ImageView1Placeholder, *this)) {
        shell::ShowMessage(*failure, shell::kStyleExclamation,
                           QStringLiteral("Error in loading..."));
        return false;
    }
    ConnectPipeline();
    setWindowTitle(shell::AppConstants().AppName);
    ApplySkin(*this);
    SetupMainControls(*this);
    SetupFormatLists(*this);
    SetControlsState(*this, kModeNothingLoaded, false);
    return true;
}

QWidget* CreateMainWindow() {
    auto* form = new frmMain;
    if (!form->Form_Load()) {
        delete form;
        return nullptr;
    }
    return form;
}

}  // namespace mainwindow
