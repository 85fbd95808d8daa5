// The window's life offscreen with the real libraries: what the load leaves behind, the
// start-up timer with and without a file, the hint and its move watcher, the update check
// against a local server, the hand-over box, drops, and the unload.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "dispatch_call.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "lifecycle_fakes.hpp"
#include "local_http_server.hpp"
#include "mainwindow_testing.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "recording_dispatch.hpp"
#include "shell/CommandLine.hpp"
#include "shell/Folders.hpp"
#include "shell/PopupControl.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/SingleInstance.hpp"
#include "shell/UpdateCheck.hpp"
#include "shell/WebClient.hpp"

namespace {

using lifecycle_test::WaitUntil;
using mainwindow_testing::MessageRecorder;

// Rows of the shipped "preset.xml": its selections, counted with
// grep -c '^\t<[^/]' data/Preset/preset.xml
constexpr int kShippedPresetRows = 90;
const QString kUpdatePath = QStringLiteral("/update/PRODUCTNAME/VERSION");
const QByteArray kRequestPath = "/update/Plumrose/1.0";

QString TestGif(const char* name) {
    return QFileInfo(QString::fromLocal8Bit(std::getenv("QUARVO_TESTDATA_DIR")) +
                     QStringLiteral("/gif/") + QString::fromLatin1(name))
        .canonicalFilePath();
}

// Lets events through for a while: long enough for a one-shot timer to have fired.
void LetEventsThrough(int milliseconds) {
    WaitUntil([] { return false; }, milliseconds);
}

LONG ReadInt32Property(IDispatch* object, DISPID id) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    return result.vt == VT_I4 ? result.lVal : -1;
}

// Leaves in the Temp folder what earlier runs that never ended may have left (frame bitmaps
// written straight into Temp, the folder of a run that is over with its frames), and what the
// program must not touch there: frames of numbers no run wrote there, files of other names, a
// link named like a frame that leads outside, a folder of the user's, and the folder of a run
// that goes on in another window.
void PlantLeftovers(const QString& temp, const QString& outside) {
    for (const char* name : {"1.bmp", "77.bmp", "5000.bmp", "12000.bmp", "notes.txt",
                             ".codec-tmp.00000001", "run-00000000000000ff/run.lock",
                             "run-00000000000000ff/1.bmp", "run-00000000000000ff/2.bmp"}) {
        QDir().mkpath(QFileInfo(temp + QString::fromLatin1(name)).path());
        QFile file(temp + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(temp).mkpath("kept"));
    QFile inFolder(temp + "kept/3.bmp");
    ASSERT_TRUE(inFolder.open(QIODevice::WriteOnly));
    QFile photo(outside + "/9.bmp");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(photo.fileName(), temp + "9.bmp"));
    // The finished run was killed while its encoding wrote: it noted its unfinished video,
    // which a later window's run of the same name beside it must not lose.
    for (const char* name : {"/.clip.MP4.0badcafe.part", "/.clip.MP4.12345678.part"}) {
        QFile video(outside + QString::fromLatin1(name));
        ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    }
    QFile note(temp + "run-00000000000000ff/unfinished-video");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write(QFile::encodeName(outside + "/.clip.MP4.0badcafe.part"));
}

// The leftover frames, the finished run's folder and its unfinished video are gone; everything
// else is as it was.
void ExpectOnlyTheLeftoversOfRunsGone(const QString& temp, const QString& outside) {
    EXPECT_EQ(
        QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Name),
        QStringList({".codec-tmp.00000001", "12000.bmp", "9.bmp", "kept", "notes.txt"}));
    EXPECT_TRUE(QFileInfo(temp + "9.bmp").isSymLink());
    EXPECT_TRUE(QFile::exists(temp + "kept/3.bmp"));
    EXPECT_TRUE(QFile::exists(outside + "/9.bmp"));
    EXPECT_FALSE(QFile::exists(outside + "/.clip.MP4.0badcafe.part"));
    EXPECT_TRUE(QFile::exists(outside + "/.clip.MP4.12345678.part"));
}

class LifecycleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        quarvo_test::EnsureApplication();
        mainwindow_testing::RegisteredLibraries();
    }

    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        for (const char* folder : {"Videos", "data", "config", "runtime"}) {
            QDir(home_.path()).mkpath(QString::fromLatin1(folder));
        }
        QFile::setPermissions(home_.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home_.filePath("runtime").toUtf8());
        shell::LoadAppConstants();
        ASSERT_TRUE(shell::InitFolders(QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR"))));
        shell::SetMessagePresenter(&messages_);
        shell::SetDesktopLauncher(&desktop_);
        shell::CommandArgs.clear();
        shell::CommandArgCount = 0;
        shell::UpdateAvailable = false;
        shell::UpdateChosen = false;
    }

    void TearDown() override {
        form_.reset();
        shell::SetWebClient(nullptr);
        shell::SetDesktopLauncher(nullptr);
        shell::SetMessagePresenter(nullptr);
        shell::LoadAppConstants();
    }

    // The program's start: the load, then the window shown.
    void Start() {
        form_ = std::make_unique<mainwindow::frmMain>();
        ASSERT_TRUE(form_->Form_Load());
        form_->show();
    }

    void AnswerUpdateCheckWith(const QByteArray& reply) {
        shell::MutableAppConstants().UpdateUrlTemplate = server_.url(kUpdatePath);
        server_.pages[kRequestPath] = reply;
    }

    int HintState() const { return form_->PopupControl_Tag->state(); }

    QTemporaryDir home_;
    MessageRecorder messages_;
    shell_test::RecordingDesktop desktop_;
    shell_test::LocalHttpServer server_;
    std::unique_ptr<mainwindow::frmMain> form_;
};

TEST_F(LifecycleTest, LoadLeavesTheWindowReadyWithNoFileOpen) {
    const QString temp = shell::Folders().TempFolder;
    QTemporaryDir outside;
    PlantLeftovers(temp, outside.path());
    Start();

    EXPECT_EQ(form_->windowTitle(), "Plumrose");
    EXPECT_FALSE(shell::Folders().OutputFolder.isEmpty());
    EXPECT_EQ(form_->Txt_OutputPath->text(), shell::Folders().OutputFolder);
    EXPECT_EQ(form_->ListView_Preset->topLevelItemCount(), kShippedPresetRows);
    EXPECT_FALSE(form_->FormLoading);
    EXPECT_EQ(form_->Cmb_OutputFormat->currentIndex(), 0);
    EXPECT_GT(form_->Cmd_OutputPreset->count(), 0);
    // Nothing open: Open works, Convert does not.
    EXPECT_TRUE(form_->Cmd_OpenGif->isEnabled());
    EXPECT_FALSE(form_->Cmd_Convert->isEnabled());
    EXPECT_TRUE(form_->acceptDrops());
    EXPECT_EQ(form_->PopupControl_Splash->state(), shell::PopupControl::kStateClosed);
    EXPECT_EQ(ReadInt32Property(form_->hosted().FFEncoder1, activeffmpeg::DISPID_Mode), 2);
    EXPECT_EQ(ReadInt32Property(form_->hosted().FFLogger1, activeffmpeg::DISPID_LoggerLevel), 5);
    EXPECT_TRUE(pipeline::Gif().CurrentGifPath.isEmpty());
    ExpectOnlyTheLeftoversOfRunsGone(temp, outside.path());
    EXPECT_TRUE(messages_.messages.empty());
}

// A Temp folder that is a link into someone's pictures is refused at the start: the user is
// told, the window loads and closes as usual, and its clean-up of frame bitmaps at load and
// at close never reaches the pictures.
TEST_F(LifecycleTest, ALinkedTempFolderIsToldAndTheWindowRunsWithoutIt) {
    QTemporaryDir pictures;
    QFile picture(pictures.filePath("1.bmp"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    const QString temp = shell::Folders().TempFolder;
    ASSERT_TRUE(QDir(temp).removeRecursively());
    ASSERT_TRUE(QFile::link(pictures.path(), temp.chopped(1)));

    EXPECT_FALSE(shell::InitFolders(QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR"))));
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].title, "Folders");
    Start();
    EXPECT_EQ(form_->ListView_Preset->topLevelItemCount(), kShippedPresetRows);
    EXPECT_TRUE(form_->Cmd_OpenGif->isEnabled());
    EXPECT_TRUE(form_->close());
    EXPECT_EQ(messages_.messages.size(), 1u);
    EXPECT_TRUE(picture.exists());
    mainwindow_testing::TakeApplicationQuit();
}

TEST_F(LifecycleTest, StartWithoutFileShowsTheHintUntilTheWindowMoves) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return HintState() == shell::PopupControl::kStateShown; }));
    EXPECT_FALSE(form_->Pic_DragDrop->isVisible());
    EXPECT_TRUE(form_->Timer_CheckMoveForm->isActive());

    form_->move(form_->pos() + QPoint(40, 30));
    ASSERT_TRUE(WaitUntil([&] { return HintState() == shell::PopupControl::kStateClosed; }));
    EXPECT_TRUE(form_->Pic_DragDrop->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return !form_->Timer_CheckMoveForm->isActive(); }));
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LifecycleTest, StartWithAFileOpensItAndShowsNoHint) {
    const QString gif = TestGif("dispose_prev.gif");
    Start();
    // What the command line gave this start.
    shell::CommandArgs = QStringList{gif};
    shell::CommandArgCount = 1;

    ASSERT_TRUE(WaitUntil([] { return shell::CommandArgCount == 0; }));
    LetEventsThrough(form_->Timer_Tags->interval() + 200);
    EXPECT_FALSE(form_->Timer_Tags->isActive());
    EXPECT_EQ(HintState(), shell::PopupControl::kStateClosed);
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, gif);
    EXPECT_TRUE(shell::CommandArgs.isEmpty());
    EXPECT_TRUE(messages_.messages.empty());
}

// The update check against a local server: what the start shows for each reply.
TEST_F(LifecycleTest, UpdateReplyShowsTheNoticeAndUpdateNowSuppressesTheHint) {
    AnswerUpdateCheckWith("2.4/Faster export/\r\n");
    QString notes;
    shell_test::WhenModalShown([&notes](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), "frmUpdates");
        notes = modal->findChild<QPlainTextEdit*>("Txt_UpdateMsg")->toPlainText();
        modal->findChild<QPushButton*>("Cmd_Msg_1")->click();  // "Update Now"
    });
    Start();

    ASSERT_TRUE(WaitUntil([&notes] { return !notes.isEmpty(); }));
    EXPECT_EQ(notes, " Version 2.4\n" + QString(17, ' ') + "- Faster export\n\n");
    LetEventsThrough(form_->Timer_StartUp->interval() + form_->Timer_Tags->interval() + 200);
    EXPECT_FALSE(form_->Timer_Tags->isActive());
    EXPECT_EQ(HintState(), shell::PopupControl::kStateClosed);
}

TEST_F(LifecycleTest, NoUpdateShowsNothingAndTheHintFollows) {
    AnswerUpdateCheckWith("0");
    bool modalShown = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&modalShown] {
        modalShown = modalShown || QApplication::activeModalWidget() != nullptr;
    });
    watcher.start(10);
    Start();

    ASSERT_TRUE(WaitUntil([&] { return HintState() == shell::PopupControl::kStateShown; }));
    EXPECT_EQ(server_.requestedPaths, QStringList{kRequestPath});
    EXPECT_FALSE(modalShown);
    EXPECT_FALSE(shell::UpdateAvailable);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LifecycleTest, SlowUpdateServerDoesNotHoldUpTheWindow) {
    shell::MutableAppConstants().UpdateUrlTemplate = server_.url("/silent");
    shell::WebClient patientClient(3000);
    shell::SetWebClient(&patientClient);
    Start();

    // The start-up timer runs and the hint comes while the server still says nothing.
    ASSERT_TRUE(WaitUntil([&] { return HintState() == shell::PopupControl::kStateShown; }));
    EXPECT_EQ(server_.requestedPaths, QStringList{"/silent"});
    EXPECT_FALSE(shell::UpdateAvailable);
}

TEST_F(LifecycleTest, HandedOverPathIsOpenedAndTheBoxCleared) {
    const QString gif = TestGif("dispose_prev.gif");
    Start();
    form_->showMinimized();
    form_->TxtCommand_Temp->setText(gif + QLatin1Char(' '));

    EXPECT_FALSE(form_->isMinimized());
    EXPECT_EQ(form_->TxtCommand_LoadingTime->text(), gif);
    EXPECT_TRUE(form_->TxtCommand_Temp->text().isEmpty());
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, gif);

    // A start without a file only brings the window forward.
    form_->TxtCommand_Temp->setText(QStringLiteral(" "));
    EXPECT_EQ(form_->TxtCommand_LoadingTime->text(), gif);
    EXPECT_TRUE(form_->TxtCommand_Temp->text().isEmpty());
    EXPECT_TRUE(messages_.messages.empty());
}

// A file whose name ends in a blank or a newline, or holds double quotes (around it too),
// lies beside the file whose name lacks them: the name given is the file that opens, its type
// read without the quotes, from the command line and from a second start alike, and nothing is
// said.
TEST_F(LifecycleTest, NamesOpenExactlyAsGivenBesideTheirTrimmedOrUnquotedTwins) {
    struct Case {
        const char* name;
        const char* twin;
    } const cases[] = {
        {"trail.gif ", "trail.gif"},
        {"nl.gif\n", "nl.gif"},
        {"q\"uote.gif", "quote.gif"},
        {"\"own.gif\"", "own.gif"},
    };
    QTemporaryDir temporary;
    const QString folder = QFileInfo(temporary.path()).canonicalFilePath() + QLatin1Char('/');
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile::copy(TestGif("dispose_prev.gif"), folder + c.name));
        ASSERT_TRUE(QFile::copy(TestGif("iss634.gif"), folder + c.twin));
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form_.reset();
        Start();
        shell::CommandArgs = QStringList{folder + c.name};
        shell::CommandArgCount = 1;
        ASSERT_TRUE(WaitUntil([] { return shell::CommandArgCount == 0; }));
        EXPECT_EQ(pipeline::Gif().CurrentGifPath, folder + c.name);
    }
    // Each second start names the file relative to its working folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lifecycle_test::RunHandOverClient({c.twin}, folder), 0);
        ASSERT_TRUE(WaitUntil([&] { return pipeline::Gif().CurrentGifPath == folder + c.twin; }));
        EXPECT_EQ(lifecycle_test::RunHandOverClient({c.name}, folder), 0);
        EXPECT_TRUE(WaitUntil([&] { return pipeline::Gif().CurrentGifPath == folder + c.name; }));
        EXPECT_EQ(form_->TxtCommand_LoadingTime->text(), folder + c.name);
    }
    EXPECT_TRUE(messages_.messages.empty());
}

// A name that no file has loses one double quote at each end, and from a later start first
// the blanks at each end, in the folder that start was made in; a quote inside the name stays,
// and so do blanks inside the quotes. Each file lies beside the twin that removing more would
// find.
TEST_F(LifecycleTest, NamesNoFileHasLoseTheQuotesAndFromALaterStartTheBlanksAroundThem) {
    lifecycle_test::RecordingReports reports;
    QTemporaryDir temporary;
    const QString top = QFileInfo(temporary.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(top).mkpath("D"));
    const QString folder = top + QStringLiteral("/D/");
    for (const char* name : {"q\"uo.gif", "clip.gif", " spaced.gif "}) {
        ASSERT_TRUE(QFile::copy(TestGif("dispose_prev.gif"), folder + name));
    }
    for (const char* twin : {"quo.gif", "spaced.gif"}) {
        ASSERT_TRUE(QFile::copy(TestGif("iss634.gif"), folder + twin));
    }

    Start();
    shell::CommandArgs = QStringList{'"' + folder + "q\"uo.gif\""};
    shell::CommandArgCount = 1;
    ASSERT_TRUE(WaitUntil([] { return shell::CommandArgCount == 0; }));
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, folder + "q\"uo.gif");

    struct Case {
        const char* argument;
        QString workingFolder;
        const char* opened;  // in D
    } const laterStarts[] = {
        {" clip.gif", folder, "clip.gif"},
        {"\"D/q\"uo.gif\"", top, "q\"uo.gif"},
        {"\" spaced.gif \"", folder, " spaced.gif "},
        {" \"clip.gif\" ", folder, "clip.gif"},
    };
    for (const Case& c : laterStarts) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(lifecycle_test::RunHandOverClient({c.argument}, c.workingFolder), 0);
        EXPECT_TRUE(WaitUntil([&] { return pipeline::Gif().CurrentGifPath == folder + c.opened; }));
        EXPECT_EQ(form_->TxtCommand_LoadingTime->text(), folder + c.opened);
    }
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_TRUE(messages_.messages.empty());
}

// A second start's hand-over as it comes over the instance socket; the line is taken once
// the window lets events through.
class SecondStart {
  public:
    explicit SecondStart(const QString& path) {
        socket_.connectToServer(shell::InstanceSocketPath(shell::InstanceMarker));
        socket_.write(path.toUtf8() + '\n');
    }
    // The running instance has answered that it took the line.
    bool taken() { return socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(0); }

  private:
    QLocalSocket socket_;
};

TEST_F(LifecycleTest, FileHandedOverDuringTheLoadOpensOnceTheStartUpHasRun) {
    const QString commandLineGif = TestGif("dispose_prev.gif");
    const QString handedGif = TestGif("iss634.gif");
    // The second start connects in the load's first pause, once the window listens.
    std::unique_ptr<SecondStart> second;
    QTimer::singleShot(0, [&] { second = std::make_unique<SecondStart>(handedGif); });
    form_ = std::make_unique<mainwindow::frmMain>();
    ASSERT_TRUE(form_->Form_Load());
    ASSERT_TRUE(second && second->taken()) << "the hand-over came after the load";
    EXPECT_TRUE(pipeline::Gif().CurrentGifPath.isEmpty());
    form_->show();
    // What the command line gave this start is opened first, the handed-over file after it.
    shell::CommandArgs = QStringList{commandLineGif};
    shell::CommandArgCount = 1;

    ASSERT_TRUE(WaitUntil([&] { return pipeline::Gif().CurrentGifPath == handedGif; }));
    EXPECT_EQ(form_->TxtCommand_LoadingTime->text(), handedGif);
    LetEventsThrough(form_->Timer_Tags->interval() + 200);
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, handedGif);
    EXPECT_GT(pipeline::Gif().GifFrameCount, 0);
    EXPECT_TRUE(form_->Cmd_Convert->isEnabled());
    EXPECT_TRUE(form_->Scroll_Player->isEnabled());
    EXPECT_EQ(HintState(), shell::PopupControl::kStateClosed);
    EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LifecycleTest, HandOverToAWindowWithoutAFileShowsNoHintOverIt) {
    const QString gif = TestGif("dispose_prev.gif");
    Start();
    // Between the start-up timer and the hint.
    ASSERT_TRUE(WaitUntil([&] { return form_->Timer_Tags->isActive(); }));
    form_->TxtCommand_Temp->setText(gif + QLatin1Char(' '));
    LetEventsThrough(form_->Timer_Tags->interval() + 200);
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, gif);
    EXPECT_EQ(HintState(), shell::PopupControl::kStateClosed);
    EXPECT_FALSE(form_->Pic_DragDrop->isVisible());
}

TEST_F(LifecycleTest, FileHandedOverWhileAModalFormIsOpenIsRefused) {
    const QString gif = TestGif("dispose_prev.gif");
    Start();
    LetEventsThrough(form_->Timer_StartUp->interval() + 100);
    QString openedBehindTheForm;
    shell_test::WhenModalShown([&](QWidget* modal) {
        SecondStart second(gif);
        EXPECT_TRUE(WaitUntil([&] { return form_->TxtCommand_LoadingTime->text() == gif; }));
        EXPECT_TRUE(WaitUntil([&] { return second.taken(); }));
        openedBehindTheForm = pipeline::Gif().CurrentGifPath;
        modal->close();
    });
    form_->mnuMenu_Click(5);  // "About..."

    EXPECT_TRUE(openedBehindTheForm.isEmpty());
    EXPECT_TRUE(pipeline::Gif().CurrentGifPath.isEmpty());
    EXPECT_TRUE(form_->TxtCommand_Temp->text().isEmpty());
    EXPECT_TRUE(messages_.messages.empty());

    // Once the form is closed the same hand-over opens.
    SecondStart again(gif);
    EXPECT_TRUE(WaitUntil([] { return !pipeline::Gif().CurrentGifPath.isEmpty(); }));
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, gif);
}

TEST_F(LifecycleTest, HintClosingAfterAFileOpenedLeavesThePictureShown) {
    Start();
    ASSERT_TRUE(WaitUntil([&] { return HintState() == shell::PopupControl::kStateShown; }));
    form_->TxtCommand_Temp->setText(TestGif("dispose_prev.gif") + QLatin1Char(' '));
    ASSERT_FALSE(pipeline::Gif().CurrentGifPath.isEmpty());
    form_->PopupControl_Tag->closePopup();
    EXPECT_FALSE(form_->Pic_DragDrop->isVisible());
}

TEST_F(LifecycleTest, DebugTextIsAppendedLineByLine) {
    Start();
    form_->AppendDebugText(QStringLiteral("encoder ready"));
    form_->AppendDebugText(QStringLiteral("frame 1"));
    EXPECT_EQ(form_->Text1->text(), "encoder ready\r\nframe 1\r\n");
    EXPECT_EQ(form_->Text1->cursorPosition(), form_->Text1->text().size());
}

TEST_F(LifecycleTest, DroppedGifIsOpenedAndOtherFilesReported) {
    const QString gif = TestGif("dispose_prev.gif");
    const QString picture = home_.filePath(QStringLiteral("still.png"));
    QFile(picture).open(QIODevice::WriteOnly);
    lifecycle_test::RecordingReports reports;
    Start();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(gif), QUrl::fromLocalFile(picture)});
    // The drag enters the window (which makes it the drop's target), then drops.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);

    EXPECT_EQ(pipeline::Gif().CurrentGifPath, gif);
    EXPECT_TRUE(form_->isEnabled());
    ASSERT_EQ(reports.reports.size(), 1);
    ASSERT_EQ(reports.reports[0].rows.size(), 1);
    EXPECT_EQ(reports.reports[0].rows[0].fileName, "still.png");
    EXPECT_EQ(reports.reports[0].rows[0].reason, "File format not supported!");
}

TEST_F(LifecycleTest, MenuItemsStartThePageLauncherOnlyWhenItShips) {
    Start();
    form_->mnuMenu_Click(0);  // "Help"
    form_->Cmd_Recommend_Click(1);
    EXPECT_TRUE(desktop_.programs.isEmpty());

    const QString launcher = shell::LauncherPath(QStringLiteral("Harrowmere"));
    QTemporaryDir program;
    shell::Folders().ProgramFolder = program.path();
    QFile file(shell::LauncherPath(QStringLiteral("Harrowmere")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    file.close();
    form_->mnuMenu_Click(0);
    form_->mnuMenu_Click(2);  // "Corvalent Home Page"
    form_->Cmd_Recommend_Click(0);
    form_->Cmd_Recommend_Click(1);
    EXPECT_EQ(desktop_.arguments,
              (QList<QStringList>{{"Help_Tessaly"}, {}, {"Twitter"}, {"Facebook"}}));
    EXPECT_EQ(desktop_.programs, QStringList(4, file.fileName()));
    EXPECT_NE(launcher, file.fileName());
}

TEST_F(LifecycleTest, MenuAboutAndCheckForUpdatesShowTheirForms) {
    AnswerUpdateCheckWith("0");
    Start();
    QString shownName;
    shell_test::WhenModalShown([&shownName](QWidget* modal) {
        shownName = modal->objectName();
        modal->close();
    });
    form_->mnuMenu_Click(5);  // "About..."
    EXPECT_EQ(shownName, "frmAbout");

    form_->mnuMenu_Click(3);  // "Check for Updates..."
    ASSERT_EQ(messages_.messages.size(), 1U);
    EXPECT_EQ(messages_.messages[0].text, "You have the latest version of Plumrose.");
}

TEST_F(LifecycleTest, ClosingStartsTheOffersLauncherOnlyWhenItShips) {
    Start();
    QTemporaryDir program;
    shell::Folders().ProgramFolder = program.path();
    form_->close();
    EXPECT_TRUE(desktop_.programs.isEmpty());
    mainwindow_testing::TakeApplicationQuit();

    form_ = std::make_unique<mainwindow::frmMain>();
    ASSERT_TRUE(form_->Form_Load());
    form_->show();
    QFile launcher(shell::LauncherPath(QStringLiteral("Lunwick")));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    launcher.close();
    form_->close();
    EXPECT_EQ(desktop_.programs, QStringList{launcher.fileName()});
    EXPECT_EQ(desktop_.arguments,
              (QList<QStringList>{
                  {"PLUMROSE", "EN", "1", "HKEY_CURRENT_USER\\Software\\Corvalent\\Tessaly\\"}}));
    mainwindow_testing::TakeApplicationQuit();
}

TEST_F(LifecycleTest, ClosingStopsTheEncoderFirstThenCleansUp) {
    Start();
    testing_support::RecordingDispatch encoder(form_->hosted().FFEncoder1);
    form_->hosted().FFEncoder1 = &encoder;
    const QString temp = shell::Folders().TempFolder;
    QTemporaryDir outside;
    PlantLeftovers(temp, outside.path());
    // Mid-conversion, as the convert button says.
    form_->Cmd_Convert->setText(QStringLiteral(" Stop"));
    ASSERT_FALSE(qApp->styleSheet().isEmpty());

    EXPECT_TRUE(form_->close());
    ASSERT_FALSE(encoder.calls.empty());
    EXPECT_EQ(encoder.calls.front().id, activeffmpeg::DISPID_Stop);
    EXPECT_EQ(encoder.calls.front().values, std::vector<double>{VARIANT_TRUE});
    EXPECT_EQ(encoder.ids().back(), activeffmpeg::DISPID_Unload);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_FALSE(form_->acceptDrops());
    ExpectOnlyTheLeftoversOfRunsGone(temp, outside.path());
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "the skin is dropped";
    form_->hosted().FFEncoder1 = encoder.release();
    mainwindow_testing::TakeApplicationQuit();
}

}  // namespace
