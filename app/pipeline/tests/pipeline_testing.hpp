// Helpers of the pipeline's tests: the application object, recording message and report
// presenters, an output panel with the window's named controls, the registered libraries,
// outside tools (ffmpeg, ffprobe, ImageMagick) run with argument lists.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comlite/comlite.h"
#include "pipeline/OutputControls.hpp"
#include "shell/Messages.hpp"
#include "shell/ReportList.hpp"
#include "shell/UpDown.hpp"

namespace pipeline_testing {

void EnsureApplication();

// The folder of the shipped presets in the program folder.
QString PresetFolder();
// A GIF of the shared test data.
QString TestGif(const char* name);

// A fresh folder below the test process's private folder.
class TempFolder {
  public:
    TempFolder();
    QString path() const { return dir_->path() + u'/'; }
    QString file(const QString& name) const { return path() + name; }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Writes bytes to a file as they are.
void WriteFile(const QString& path, const QByteArray& bytes);
// The bytes of a file, or "<missing>".
QByteArray ContentOf(const QString& path);
// Every entry of a folder, hidden ones too, by name.
QStringList Entries(const QString& folder);

struct Message {
    QString text;
    int style = 0;
    QString title;
    bool operator==(const Message&) const = default;
};

// Records every message and report while it lives, instead of showing them.
class RecordingPresenters final : public shell::MessagePresenter, public shell::ReportPresenter {
  public:
    RecordingPresenters();
    ~RecordingPresenters() override;
    int showMessage(const QString& text, int style, const QString& title) override;
    int showMessageBox(const QString& message, int, const QString& title, int) override;
    void showReport(const QString& title, const QString& message) override;

    std::vector<Message> messages;
    std::vector<Message> reports;  // title and message; style unused
    std::vector<std::vector<shell::ReportRow>> reportRows;
};

// The output panel's controls as the main window names them, with the list-view columns of
// the window's set-up.
class OutputPanel {
  public:
    OutputPanel();
    pipeline::OutputControls controls() const {
        return pipeline::OutputControls::FromWindow(root.get());
    }
    QComboBox* combo(int i) const;

    std::unique_ptr<QWidget> root;
};

// Runs a program with an argument list; its exit code and standard output.
struct ToolRun {
    int exitCode = -1;
    QString output;
};
ToolRun RunTool(const QString& program, const QStringList& arguments);

// The first video stream of a file as ffprobe reads it (frames counted).
std::map<QString, QString> ProbeVideo(const QString& file);

// The first image of a file decoded by ImageMagick: width, height and RGB bytes.
struct Rgb {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
std::optional<Rgb> DecodeWithImageMagick(const QString& file);

}  // namespace pipeline_testing

namespace pipeline_testing {

// The codec, the three controls and the encoder component registered in the test process's
// registry, once.
void RegisterLibraries();

// A new object of a registered class by class identifier, as IDispatch; the caller releases.
IDispatch* CreateObject(const CLSID& clsid);

}  // namespace pipeline_testing
