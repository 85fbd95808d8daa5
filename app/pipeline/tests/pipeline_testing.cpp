/*
 * Provides what the pipeline tests need around the code under test: one QApplication for the
 * process, temporary folders and file helpers, and presenters that collect messages and reports
 * instead of showing them. It also builds a hidden panel using the main window's object names, and
 * runs ffprobe and ImageMagick's convert and parses their output. RegisterLibraries loads and
 * registers the COM libraries once per process, and CreateObject calls it before each
 * instantiation. Environment variables name the program folder, the test data and the temporary
 * base.
 */
#include "pipeline_testing.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdlib>

namespace pipeline_testing {

// Widgets need an application object before any is made, so OutputPanel calls this first. argc and
// argv are static because QApplication keeps referring to them for its whole life.
void EnsureApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "plumrose_pipeline_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the process
    }
}

QString PresetFolder() {
    return QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")) + QStringLiteral("/Preset/");
}

QString TestGif(const char* name) {
    return QString::fromLocal8Bit(std::getenv("QUARVO_TESTDATA_DIR")) + QStringLiteral("/gif/") +
           QLatin1String(name);
}

// QTemporaryDir replaces the six X's with a unique suffix. It removes the folder and its contents
// when the pointer releases it, falling back to /tmp when QUARVO_TEST_TMPDIR is unset.
TempFolder::TempFolder() {
    const char* base = std::getenv("QUARVO_TEST_TMPDIR");
    dir_ = std::make_unique<QTemporaryDir>(QString::fromLocal8Bit(base != nullptr ? base : "/tmp") +
                                           QStringLiteral("/pipe-XXXXXX"));
}

// ASSERT_TRUE returns only from this helper, so a failed open records a fatal failure while the
// calling test goes on. The write's result is not checked.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The "<missing>" marker lets a test compare an absent file's content with expected bytes in one
// expectation.
QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden and system entries are listed too, so a leftover dot-file still shows. "." and ".." are
// excluded, and entries are sorted by name.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Installs itself as both presenters and empties the report list, so rows from earlier code are
// not counted. The destructor unsets both and clears the list again.
RecordingPresenters::RecordingPresenters() {
    shell::SetMessagePresenter(this);
    shell::SetReportPresenter(this);
    shell::ClearReportList();
}

RecordingPresenters::~RecordingPresenters() {
    shell::SetMessagePresenter(nullptr);
    shell::SetReportPresenter(nullptr);
    shell::ClearReportList();
}

// Every message is answered with kAnswerOk, so code that asks a question takes the OK path.
int RecordingPresenters::showMessage(const QString& text, int style, const QString& title) {
    messages.push_back({text, style, title});
    return shell::kAnswerOk;
}

// The two unnamed arguments are ignored. The style is recorded as 0, and kResultOk is returned.
int RecordingPresenters::showMessageBox(const QString& message, int, const QString& title, int) {
    messages.push_back({message, 0, title});
    return shell::kResultOk;
}

// The report's rows are copied before the list is cleared, so reportRows holds each report's own
// rows at the same index as reports.
void RecordingPresenters::showReport(const QString& title, const QString& message) {
    reports.push_back({message, 0, title});
    reportRows.emplace_back(shell::ReportRows().begin(), shell::ReportRows().end());
    shell::ClearReportList();
}

// Builds ten combos, Combo_OutputFile_0 to _9; only 9 is editable and seeded with aspect items,
// and 8 holds bit depths with "16 bit" selected. It also adds twenty title labels, a box and an
// up-down buddy for width, height and bitrate, the three list views, the preset and format combos,
// and the path box. All are children of root and go with it.
OutputPanel::OutputPanel() {
    EnsureApplication();
    root = std::make_unique<QWidget>();
    root->setObjectName(QStringLiteral("frmMain"));
    for (int i = 0; i < 10; ++i) {
        auto* combo = new QComboBox(root.get());
        combo->setObjectName(QStringLiteral("Combo_OutputFile_%1").arg(i));
        combo->setEditable(i == 9);
    }
    combo(9)->addItems(
        {QStringLiteral("Smart Fit"), QStringLiteral("4:3"), QStringLiteral("16:9")});
    combo(8)->addItems({QStringLiteral("8 bit"), QStringLiteral("16 bit"), QStringLiteral("24 bit"),
                        QStringLiteral("32 bit")});
    combo(8)->setCurrentIndex(1);
    for (int i = 0; i < 20; ++i) {
        auto* label = new QLabel(root.get());
        label->setObjectName(QStringLiteral("lbl_OutputFileTitle_%1").arg(i));
    }
    for (const char* role : {"Width", "Height", "Bitrate"}) {
        auto* box = new QLineEdit(root.get());
        box->setObjectName(QStringLiteral("Txt_OutputVideo") + QLatin1String(role));
        auto* upDown = new shell::UpDown(root.get());
        upDown->setObjectName(QStringLiteral("UpDown_OutputVideo") + QLatin1String(role));
        upDown->setRange(0, 32767);
        upDown->setBuddy(box);
    }
    const auto listView = [this](const char* name, const QStringList& columns) {
        auto* list = new QTreeWidget(root.get());
        list->setObjectName(QLatin1String(name));
        list->setHeaderLabels(columns);
    };
    listView("ListView_VideoFormatDetails",
             {"VideoCodec", "FramePreset", "FPSPreset", "FileExtention", "FrameMinWidth",
              "FrameMaxWidth", "FrameMinHeight", "FrameMaxHeight", "VideoMinBitrate",
              "VideoMaxBitrate"});
    listView("ListView_AudioFormatDetails", {"AudioCodec", "SampleRate", "Channels"});
    listView("ListView_Preset", {"Name", "FileName", "Keyword", "VideoCodec", "FPS",
                                 "FileExtention", "Width", "Height", "VideoBitrate", "AudioCodec",
                                 "SampleRate", "AudioBitrate", "Channels", "AspectRatio"});
    for (const char* name : {"Cmd_OutputPreset", "Cmb_OutputFormat"}) {
        auto* combo = new QComboBox(root.get());
        combo->setObjectName(QLatin1String(name));
    }
    auto* path = new QLineEdit(root.get());
    path->setObjectName(QStringLiteral("Txt_OutputPath"));
}

// Looks the combo up by name on each call, so an index with no combo gives null.
QComboBox* OutputPanel::combo(int i) const {
    return root->findChild<QComboBox*>(QStringLiteral("Combo_OutputFile_%1").arg(i));
}

// Waits up to 120 seconds. On a timeout, or a program that never starts, the process is killed and
// exitCode stays -1 with empty output. A crash also gives -1, and standard error is kept apart and
// never read.
ToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

std::map<QString, QString> ProbeVideo(const QString& file) {
    const ToolRun run =
        RunTool(QStringLiteral("ffprobe"),
                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "stream=codec_name,width,height,nb_read_frames,avg_frame_rate", "-of",
                 "default=noprint_wrappers=1", file});
    std::map<QString, QString> fields;
    // Each "key=value" line becomes one entry. A line with no "=", or starting with one, is
    // skipped, and only the value is trimmed.
    for (const QString& line : run.output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0) {
            fields[line.left(equals)] = line.mid(equals + 1).trimmed();
        }
    }
    return fields;
}

std::optional<Rgb> DecodeWithImageMagick(const QString& file) {
    const QString ppm = file + QStringLiteral(".ppm");
    // "[0]" makes convert write only the first frame, as 8-bit binary PPM beside the input; the
    // PPM is left in place.
    if (RunTool(QStringLiteral("convert"),
                {file + QStringLiteral("[0]"), "-colorspace", "sRGB", "-depth", "8", "ppm:" + ppm})
            .exitCode != 0) {
        return std::nullopt;
    }
    QFile in(ppm);
    if (!in.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray data = in.readAll();
    // "P6\n<w> <h>\n255\n" then the bytes.
    const QList<QByteArray> head = data.left(64).split('\n');
    if (head.size() < 3 || head[0] != "P6") {
        return std::nullopt;
    }
    const QList<QByteArray> size = head[1].split(' ');
    Rgb picture;
    picture.width = size.value(0).toInt();
    picture.height = size.value(1).toInt();
    // The data starts after three header lines and their three newlines. For "P6\n4 2\n255\n" the
    // offset is 2+3+3+3=11, and 4 by 2 needs 24 bytes.
    const qsizetype offset = head[0].size() + head[1].size() + head[2].size() + 3;
    picture.bytes = data.mid(offset);
    // Any other byte count, including one from a header laid out differently, gives nullopt.
    if (picture.bytes.size() != qsizetype{3} * picture.width * picture.height) {
        return std::nullopt;
    }
    return picture;
}

}  // namespace pipeline_testing

#include "server_library.hpp"

namespace pipeline_testing {

void RegisterLibraries() {
    // The libraries stay loaded for the process.
    static const std::vector<std::unique_ptr<testing_support::ServerLibrary>> libraries = [] {
        std::vector<std::unique_ptr<testing_support::ServerLibrary>> loaded;
        for (const char* name : {"ImageCodec", "QuarvoImageTransform", "QuarvoImageView",
                                 "QuarvoImageUtility", "ActiveFFmpegControls"}) {
            auto library = std::make_unique<testing_support::ServerLibrary>(name);
            EXPECT_NE(library->handle, nullptr) << library->path;
            if (library->handle != nullptr) {
                EXPECT_EQ(library->registerServer(), S_OK) << library->path;
            }
            loaded.push_back(std::move(library));
        }
        return loaded;
    }();
}

IDispatch* CreateObject(const CLSID& clsid) {
    RegisterLibraries();
    IDispatch* object = nullptr;
    // If CoCreateInstance fails, the test fails and object stays null, so callers must check the
    // result before using it.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
}

}  // namespace pipeline_testing
