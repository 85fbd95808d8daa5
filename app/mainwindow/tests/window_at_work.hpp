// The main window at work, offscreen: loaded as the program loads it (the presets read, the
// first output format chosen), with the real controls, codec and encoder; the user's
// answers to dialogs and the desktop are recorded fakes.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include "mainwindow_testing.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/PresetLists.hpp"
#include "shell/Folders.hpp"
#include "shell_fakes.hpp"

namespace mainwindow_testing {

inline QString TestGif(const char* name) {
    return QString::fromLocal8Bit(std::getenv("QUARVO_TESTDATA_DIR")) + QStringLiteral("/gif/") +
           QLatin1String(name);
}

// Runs a program to its end; true when it exited with 0.
inline bool RunTool(const QString& program, const QStringList& arguments,
                    QString* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        return false;
    }
    if (output != nullptr) {
        *output = QString::fromUtf8(process.readAllStandardOutput());
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A GIF of `frames` frames of ffmpeg's test picture.
inline QString MakeGif(const QString& folder, int frames, const QString& size = "32x24") {
    const QString path = folder + QStringLiteral("/made_%1.gif").arg(frames);
    EXPECT_TRUE(
        RunTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                           QStringLiteral("testsrc=size=%1:rate=10").arg(size),
                                           "-frames:v", QString::number(frames), path}));
    return path;
}

// Keys pressed in the box as a person presses them: the caret at the end, backspace once
// for each character there, then the characters typed.
inline void EraseAndType(QLineEdit* box, const QString& typed) {
    box->end(false);
    for (qsizetype i = box->text().size(); i > 0; --i) {
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(box, &backspace);
    }
    for (const QChar character : typed) {
        const int key = character == u'-' ? Qt::Key_Minus : Qt::Key_0 + character.digitValue();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
        QApplication::sendEvent(box, &press);
    }
}

// A text edit of one preset file: the first occurrence of `from` becomes `to`.
struct PresetEdit {
    QString file;
    QByteArray from;
    QByteArray to;
};

// A copy of the program's preset files in `folder` (made when missing), with the edits made.
inline QString CopyProgramPresets(const QString& folder,
                                  const std::vector<PresetEdit>& edits = {}) {
    QDir().mkpath(folder);
    const QDir shipped(ProgramPresetFolder());
    for (const QString& name : shipped.entryList(QDir::Files)) {
        QFile::remove(folder + name);
        EXPECT_TRUE(QFile::copy(shipped.filePath(name), folder + name));
    }
    for (const PresetEdit& edit : edits) {
        QFile file(folder + edit.file);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite)) << edit.file.toStdString();
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(edit.from);
        EXPECT_GE(at, 0) << edit.from.toStdString();
        bytes.replace(at, edit.from.size(), edit.to);
        file.resize(0);
        file.write(bytes);
    }
    return folder;
}

class WindowAtWorkTest : public MainWindowTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        shell::AppFolders& folders = shell::Folders();
        folders.DataHome.clear();
        folders.TempFolder = work.path() + QStringLiteral("/Temp/");
        QDir().mkpath(folders.TempFolder);
        folders.LibsFolder =
            QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")) + QStringLiteral("/Libs");
        shell::SetDialogHelper(&dialogs);
        shell::SetDesktopLauncher(&desktop);
        mainwindow::PresetLoading = false;
        MainWindowTest::SetUp();
        // The window's load: the preset table read while FormLoading holds the cascades,
        // then the first output format chosen.
        form->FormLoading = true;
        pipeline::LoadPresetList(form->ListView_Preset,
                                 folders.PresetFolder + QStringLiteral("preset.xml"));
        form->FormLoading = false;
        chooseFormat(0);
        form->resize(1200, 760);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        shell::SetDialogHelper(nullptr);
        shell::SetDesktopLauncher(nullptr);
        pipeline::Gif().CurrentGifPath.clear();
        pipeline::Gif().CurrentGifContent = {};
        pipeline::Gif().GifFrameCount = 0;
    }

    void chooseFormat(int index) {
        form->Cmb_OutputFormat->setCurrentIndex(index);
        form->Cmb_OutputFormat_Click();
    }
    // The preset list's entry of that text, chosen as the user chooses it.
    void choosePreset(const QString& text) {
        const int index = form->Cmd_OutputPreset->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        form->Cmd_OutputPreset->setCurrentIndex(index);
        form->Cmd_OutputPreset_Click();
    }
    void open(const QString& path) {
        form->OpenGIF(path);
        ASSERT_EQ(pipeline::Gif().CurrentGifPath, path);
    }
    QString outputFolder() const { return work.path() + QStringLiteral("/out/"); }

    // Answers every modal window shown while a run goes on: the completion dialog is
    // closed with its Close button, anything else rejected; their names are recorded.
    void answerDialogs() {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) {
                return;
            }
            dialogsShown << modal->objectName();
            if (auto* close = modal->findChild<QAbstractButton*>("Cmd_Msg_1")) {
                completionTitle = modal->windowTitle();
                close->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
        });
        poll->start(5);
    }

    QTemporaryDir work;
    shell_test::FakeDialogs dialogs;
    shell_test::RecordingDesktop desktop;
    QStringList dialogsShown;
    QString completionTitle;
};

}  // namespace mainwindow_testing
