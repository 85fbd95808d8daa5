// The main window as the program loads it, offscreen: every library registered in the
// test's private registry, the skin and presets read from the program folder, messages
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <vector>

#include "mainwindow/frmMain.hpp"
#include "qt_application.hpp"
#include "server_library.hpp"
#include "shell/Folders.hpp"
#include "shell/Messages.hpp"

namespace mainwindow_testing {

inline const char* const kLibraries[] = {
    "QuarvoImageView",    "QuarvoImageTransform", "QuarvoImageUtility",   "QuarvoImagePaint",
    "QuarvoImageConvert", "ImageCodec",           "ActiveFFmpegControls",
};

// The program's libraries, registered once per test process.
inline std::vector<std::unique_ptr<testing_support::ServerLibrary>>& RegisteredLibraries() {
    static std::vector<std::unique_ptr<testing_support::ServerLibrary>> libraries = [] {
        std::vector<std::unique_ptr<testing_support::ServerLibrary>> loaded;
        for (const char* name : kLibraries) {
            auto library = std::make_unique<testing_support::ServerLibrary>(name);
            EXPECT_NE(library->handle, nullptr) << library->path;
            if (library->handle != nullptr) {
                EXPECT_EQ(library->registerServer(), S_OK) << library->path;
            }
            loaded.push_back(std::move(library));
        }
        return loaded;
    }();
    return libraries;
}

inline QString ProgramSkinFolder() {
    return QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")) + QStringLiteral("/Skin/");
}

inline QString ProgramPresetFolder() {
    return QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")) + QStringLiteral("/Preset/");
}

struct RecordedMessage {
    QString text;
    int style;
    QString title;
};

class MessageRecorder : public shell::MessagePresenter {
  public:
    int showMessage(const QString& text, int style, const QString& title) override {
        messages.push_back({text, style, title});
        return shell::kAnswerOk;
    }
    int showMessageBox(const QString& message, int, const QString& title, int) override {
        messages.push_back({message, 0, title});
        return shell::kResultOk;
    }
    std::vector<RecordedMessage> messages;
};

// Closing the window ends the application's event loop, and every later modal loop would end
// at once; one short run of the application's loop takes that end.
inline void TakeApplicationQuit() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

// A fixture with a loaded main window.
class MainWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The window listens for later instances: each test process in a folder of its own.
        setenv("XDG_RUNTIME_DIR", std::getenv("QUARVO_TEST_TMPDIR"), 1);
        quarvo_test::EnsureApplication();
        RegisteredLibraries();
    }
    void SetUp() override {
        shell::SetMessagePresenter(&recorder);
        shell::Folders().SkinFolder = ProgramSkinFolder();
        shell::Folders().PresetFolder = ProgramPresetFolder();
        form = std::make_unique<mainwindow::frmMain>();
        ASSERT_TRUE(form->Form_Load());
    }
    void TearDown() override {
        form.reset();
        shell::SetMessagePresenter(nullptr);
    }

    template <class Widget>
    Widget* find(const QString& name) const {
        return form->findChild<Widget*>(name);
    }

    MessageRecorder recorder;
    std::unique_ptr<mainwindow::frmMain> form;
};

}  // namespace mainwindow_testing
