#include "mainwindow/frmMain.hpp"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "MainFormLayout.hpp"
#include "mainwindow/ControlsState.hpp"
#include "mainwindow/MainWindowPort.hpp"
#include "mainwindow/SkinSetup.hpp"
#include "pipeline/HeldTempFolder.hpp"
#include "pipeline/PresetLists.hpp"
#include "pipeline/RunTimeError.hpp"
#include "shell/Folders.hpp"
#include "shell/Messages.hpp"
#include "shell/PopupControl.hpp"
#include "shell/Popups.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/Startup.hpp"

namespace mainwindow {

namespace {

const QString kLoadErrorTitle = QStringLiteral("Error in loading...");

}  // namespace

frmMain::frmMain(QWidget* parent) : QWidget(parent), port_(std::make_unique<FormPort>(*this)) {
    BuildMainForm(*this);
    ConnectPreviewHandlers();
    ConnectRunHandlers();
    ConnectOutputPanelHandlers();
    ConnectLifecycleHandlers();
}

frmMain::~frmMain() {
    DisconnectHandlers();
}

bool frmMain::Form_Load() {
    FormLoading = true;
    if (!TakeCommandLine()) {
        HandedOverToRunningInstance = true;
        return false;
    }
    try {
        setWindowTitle(shell::AppConstants().AppName);
        QCoreApplication::processEvents();
        Txt_OutputPath->setText(shell::Folders().OutputFolder);
        shell::InitMessageBoxColors();
        if (const std::optional<QString> failure = hosted_.create(ImageView1Placeholder, *this)) {
            throw pipeline::RunTimeError(0, *failure);
        }
        ConnectPipeline();
        shell::ShowSplash(*PopupControl_Splash);
        QCoreApplication::processEvents();
        ApplySkin(*this);
        SetupMainControls(*this);
        SetupFormatLists(*this);
        SetEncoderDefaults();
        const QString presetFile = shell::Folders().PresetFolder + QStringLiteral("preset.xml");
        pipeline::LoadPresetList(ListView_Preset, presetFile);
        CheckPresetList(presetFile);
        FormLoading = false;
        Pic_DragDrop->hide();
        WaitWithSplash();
        PopupControl_Splash->closePopup();
        setAcceptDrops(true);
        {
            const QSignalBlocker quiet(Cmb_OutputFormat);
            Cmb_OutputFormat->setCurrentIndex(0);
        }
        Cmb_OutputFormat_Click();
        ResetGifGlobals();
        SetControlsState(*this, kModeNothingLoaded, false);
        // What runs that are over left in Temp goes (the splash has shown its picture from
        // there and taken it away by now); a run of another window goes on undisturbed.
        pipeline::HeldTempFolder::ProgramTemp().removeLeftovers();
    } catch (const pipeline::RunTimeError& error) {
        PopupControl_Splash->closePopup();
        shell::ShowMessage(error.description(), shell::kStyleExclamation, kLoadErrorTitle);
        return false;
    }
    // The start-up timer and the update check run once the window is up: the caller shows
    // the window right after the load, and neither holds it up.
    Timer_StartUp->start();
    StartUpdateCheck();
    return true;
}

QWidget* CreateMainWindow() {
    auto* form = new frmMain;
    if (!form->Form_Load()) {
        if (form->HandedOverToRunningInstance) {
            shell::SetNoWindowExitCode(0);
        }
        delete form;
        return nullptr;
    }
    return form;
}

}  // namespace mainwindow
