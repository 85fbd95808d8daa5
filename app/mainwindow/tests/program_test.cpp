// The real program, as a user's desktop runs it: build/bin/Plumrose on an X display (the
// test runs under xvfb-run), with its own home, data, runtime and registry folders and the
// libraries registered by scripts/register.sh. The program is driven only through its real
// inputs: the command line, a second start, and the window manager's close request. What it
// does is seen from outside: the files it reads (inotify), the files it leaves, its exit code.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr int kLimitMs = 30000;  // a hang, not a speed measure

QString BinDir() {
    return QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR"));
}

QString TestGif(const char* name) {
    return QString::fromLocal8Bit(std::getenv("QUARVO_TESTDATA_DIR")) + QStringLiteral("/gif/") +
           QString::fromLatin1(name);
}

quint64 SignalBit(int signal) {
    return quint64{1} << (signal - 1);
}

// The signals a process ignores ("SigIgn") or catches ("SigCgt"), as the kernel reports them.
quint64 SignalSet(qint64 pid, const QByteArray& kind) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(kind + ':')) {
            return line.mid(kind.size() + 1).trimmed().toULongLong(nullptr, 16);
        }
    }
    return 0;
}

// Waits until the process has a handler for the signal.
bool WaitUntilCaught(qint64 pid, int signal) {
    QDeadlineTimer deadline(kLimitMs);
    while ((SignalSet(pid, "SigCgt") & SignalBit(signal)) == 0) {
        if (deadline.hasExpired()) {
            return false;
        }
        usleep(10000);
    }
    return true;
}

// The names of the files opened in one folder, as the kernel reports them.
class OpenedFiles {
  public:
    explicit OpenedFiles(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenedFiles() { close(fd_); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    // Waits until the file of that name has been opened since the watch began.
    bool waitFor(const QString& name) {
        QDeadlineTimer deadline(kLimitMs);
        while (!seen_.contains(name)) {
            if (deadline.hasExpired()) {
                return false;
            }
            pollfd ready{fd_, POLLIN, 0};
            poll(&ready, 1, 100);
            read();
        }
        return true;
    }

  private:
    void read() {
        alignas(inotify_event) char buffer[4096];
        const ssize_t size = ::read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) {
                seen_ << QFile::decodeName(event->name);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }

    int fd_;
    QStringList seen_;
};

// The X display the program shows its window on, seen as a window manager sees it.
class Display {
  public:
    Display() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool usable() const { return xcb_connection_has_error(connection_) == 0; }

    // The shown top-level window of the process with that caption.
    std::optional<xcb_window_t> findWindow(qint64 pid, const QByteArray& caption) {
        QDeadlineTimer deadline(kLimitMs);
        while (!deadline.hasExpired()) {
            if (const std::optional<xcb_window_t> window = shownWindow(pid, caption)) {
                return window;
            }
            usleep(100000);
        }
        return std::nullopt;
    }

    // What the close box does: WM_DELETE_WINDOW through WM_PROTOCOLS.
    void requestClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

  private:
    xcb_atom_t atom(const char* name) {
        const auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(connection_, cookie, nullptr), &free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        const auto cookie = xcb_get_property(connection_, 0, window, name, type, 0, 1024);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(connection_, cookie, nullptr), &free);
        if (!reply) {
            return QByteArray();
        }
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    bool viewable(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    std::optional<xcb_window_t> shownWindow(qint64 pid, const QByteArray& caption) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr), &free);
        if (!tree) {
            return std::nullopt;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            const QByteArray pidValue = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            if (pidValue.size() != 4 ||
                *reinterpret_cast<const uint32_t*>(pidValue.constData()) != pid) {
                continue;
            }
            if (property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == caption &&
                viewable(window)) {
                return window;
            }
        }
        return std::nullopt;
    }

    xcb_connection_t* connection_;
};

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* folder : {"home/Videos", "data", "config", "runtime", "input"}) {
            ASSERT_TRUE(QDir(root_.path()).mkpath(QString::fromLatin1(folder)));
        }
        QFile::setPermissions(root_.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("HOME", root_.filePath("home"));
        environment_.insert("XDG_DATA_HOME", root_.filePath("data"));
        environment_.insert("XDG_CONFIG_HOME", root_.filePath("config"));
        environment_.insert("XDG_RUNTIME_DIR", root_.filePath("runtime"));
        environment_.insert("QT_QPA_PLATFORM", "xcb");
        // A sanitizer build of the program checks for leaks at exit; the allocations that
        // fontconfig and D-Bus keep for the life of the process are not the program's.
        QFile suppressions(root_.filePath("lsan.supp"));
        ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
        suppressions.write("leak:libfontconfig\nleak:libdbus-1\n");
        suppressions.close();
        environment_.insert("LSAN_OPTIONS", "suppressions=" + suppressions.fileName());
        // COMLITE_REGISTRY_DIR is this test process's private registry (test main).
        ASSERT_EQ(Run(QStringLiteral(QUARVO_SOURCE_DIR "/scripts/register.sh"), {BinDir()}), 0);
    }

    // Runs the program to its end, in the working folder given (else this process's own).
    int Run(const QString& program, const QStringList& arguments,
            const QString& workingFolder = QString()) {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.setWorkingDirectory(workingFolder);
        process.start(program, arguments);
        if (!process.waitForFinished(kLimitMs) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitCode();
    }

    // Starts the program with these arguments; its window once it is shown.
    std::optional<xcb_window_t> StartShown(QProcess& program, Display& display,
                                           const QStringList& arguments) {
        program.setProcessEnvironment(environment_);
        program.start(BinDir() + QStringLiteral("/Plumrose"), arguments);
        if (!program.waitForStarted()) {
            return std::nullopt;
        }
        return display.findWindow(program.processId(), "Plumrose");
    }

    QString InputFile(const char* name) const {
        return root_.filePath("input/") + QString::fromLatin1(name);
    }
    void CopyFirstAndSecondGif() const {
        ASSERT_TRUE(QFile::copy(TestGif("dispose_prev.gif"), InputFile("first.gif")));
        ASSERT_TRUE(QFile::copy(TestGif("iss634.gif"), InputFile("second.gif")));
    }
    QString TempFolder() const { return root_.filePath("data/Corvalent/Tessaly/Temp"); }

    QTemporaryDir root_;
    QProcessEnvironment environment_;
};

TEST_F(ProgramTest, SecondStartHandsItsFileOverAndClosingEndsCleanly) {
    Display display;
    ASSERT_TRUE(display.usable()) << "run under xvfb-run";
    CopyFirstAndSecondGif();
    OpenedFiles opened(root_.filePath("input"));

    // The window comes up and its start-up timer opens the file of the command line.
    QProcess first;
    const std::optional<xcb_window_t> window = StartShown(first, display, {InputFile("first.gif")});
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(opened.waitFor("first.gif"));
    // A frame bitmap left behind by an earlier run, deleted by the unload.
    QFile leftover(TempFolder() + QStringLiteral("/12.bmp"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    // A second start, with a relative path, hands its file to the running instance and ends.
    QProcess second;
    second.setProcessEnvironment(environment_);
    second.setWorkingDirectory(root_.filePath("input"));
    second.start(BinDir() + QStringLiteral("/Plumrose"), {QStringLiteral("second.gif")});
    ASSERT_TRUE(second.waitForFinished(kLimitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(opened.waitFor("second.gif"));

    // A name may hold a newline: it arrives whole.
    ASSERT_TRUE(QFile::copy(TestGif("iss634.gif"), InputFile("third\nline.gif")));
    EXPECT_EQ(Run(BinDir() + QStringLiteral("/Plumrose"), {InputFile("third\nline.gif")}), 0);
    EXPECT_TRUE(opened.waitFor("third\nline.gif"));

    // A name that no file has loses the blanks around it in the folder of the start that
    // gave it, before it is made absolute there.
    ASSERT_TRUE(QFile::copy(TestGif("dispose_prev.gif"), InputFile("clip.gif")));
    EXPECT_EQ(Run(BinDir() + QStringLiteral("/Plumrose"), {QStringLiteral(" clip.gif")},
                  root_.filePath("input")),
              0);
    EXPECT_TRUE(opened.waitFor("clip.gif"));

    display.requestClose(*window);
    ASSERT_TRUE(first.waitForFinished(kLimitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_TRUE(QDir(TempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Files named like the toolkit's own options, given relatively: the first start opens its
// file, and a later start hands its file over, each exactly as named.
TEST_F(ProgramTest, AFileNamedLikeAToolkitOptionOpens) {
    Display display;
    ASSERT_TRUE(display.usable()) << "run under xvfb-run";
    for (const char* name : {"-style=fusion.gif", "-stylesheet=a.gif"}) {
        ASSERT_TRUE(QFile::copy(TestGif("iss634.gif"), InputFile(name)));
    }
    OpenedFiles opened(root_.filePath("input"));

    QProcess first;
    first.setWorkingDirectory(root_.filePath("input"));
    const std::optional<xcb_window_t> window =
        StartShown(first, display, {QStringLiteral("-style=fusion.gif")});
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(opened.waitFor("-style=fusion.gif"));

    EXPECT_EQ(Run(BinDir() + QStringLiteral("/Plumrose"), {QStringLiteral("-stylesheet=a.gif")},
                  root_.filePath("input")),
              0);
    EXPECT_TRUE(opened.waitFor("-stylesheet=a.gif"));

    display.requestClose(*window);
    ASSERT_TRUE(first.waitForFinished(kLimitMs));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
}

// Started by nohup, or as a script's background job, the program finds SIGHUP or SIGINT
// ignored: they stay ignored, so the terminal closing or a Ctrl+C meant for the script leaves
// it running, while SIGTERM still ends it through the window's unload.
TEST_F(ProgramTest, SignalsIgnoredAtTheStartStayIgnored) {
    Display display;
    ASSERT_TRUE(display.usable()) << "run under xvfb-run";
    QProcess program;
    // As nohup leaves SIGHUP, and a shell its background job's SIGINT.
    program.setChildProcessModifier([] {
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGINT, SIG_IGN);
    });
    ASSERT_TRUE(StartShown(program, display, {}).has_value());
    const qint64 pid = program.processId();

    const quint64 ignored = SignalBit(SIGHUP) | SignalBit(SIGINT);
    ASSERT_EQ(SignalSet(pid, "SigIgn") & ignored, ignored);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGINT), 0);
    // Still the running instance: it takes a later start's file.
    ASSERT_TRUE(QFile::copy(TestGif("iss634.gif"), InputFile("clip.gif")));
    OpenedFiles opened(root_.filePath("input"));
    EXPECT_EQ(Run(BinDir() + QStringLiteral("/Plumrose"), {InputFile("clip.gif")}), 0);
    EXPECT_TRUE(opened.waitFor("clip.gif"));

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(kLimitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// A SIGTERM while the program starts, before its window is up, is held: the window closes as
// soon as it is up, through its unload, and the program exits with 0. Sent as soon as the
// process takes the signal, and while the load shows its splash (written into Temp first).
TEST_F(ProgramTest, SigtermDuringTheStartClosesTheWindowOnceItIsUp) {
    Display display;
    ASSERT_TRUE(display.usable()) << "run under xvfb-run";
    ASSERT_TRUE(QDir().mkpath(TempFolder()));
    for (const bool inTheSplash : {false, true}) {
        SCOPED_TRACE(inTheSplash ? "while the splash shows" : "as soon as it takes the signal");
        OpenedFiles opened(TempFolder());
        QProcess program;
        program.setProcessEnvironment(environment_);
        program.start(BinDir() + QStringLiteral("/Plumrose"));
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(inTheSplash ? opened.waitFor("tmp0001.png")
                                : WaitUntilCaught(program.processId(), SIGTERM));
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForFinished(kLimitMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
}

// XDG_RUNTIME_DIR is the user's private folder but so deep that the socket's path is longer
// than a local socket takes: the first start listens in its private fallback instead, and a
// second start finds it there, hands its file over and ends without a window of its own.
TEST_F(ProgramTest, LongRuntimeFolderStillKeepsOneInstance) {
    Display display;
    ASSERT_TRUE(display.usable()) << "run under xvfb-run";
    const QString runtime = root_.filePath(QStringLiteral("runtime/") + QString(120, 'r'));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QDir(root_.path()).mkpath("tmp"));
    environment_.insert("XDG_RUNTIME_DIR", runtime);
    environment_.insert("TMPDIR", root_.filePath("tmp"));
    CopyFirstAndSecondGif();
    OpenedFiles opened(root_.filePath("input"));

    QProcess first;
    const std::optional<xcb_window_t> window = StartShown(first, display, {InputFile("first.gif")});
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(opened.waitFor("first.gif"));

    EXPECT_EQ(Run(BinDir() + QStringLiteral("/Plumrose"), {InputFile("second.gif")}), 0);
    EXPECT_TRUE(opened.waitFor("second.gif"));
    EXPECT_EQ(first.state(), QProcess::Running);

    display.requestClose(*window);
    ASSERT_TRUE(first.waitForFinished(kLimitMs));
    EXPECT_EQ(first.exitCode(), 0);
}

// XDG_RUNTIME_DIR is a folder everyone may write to, and another user already listens
// there on the instance socket's name: the start hands nothing to it and runs on its own.
TEST_F(ProgramTest, StartIgnoresAnotherUsersListenerInASharedRuntimeFolder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "listening as another user needs root";
    }
    Display display;
    ASSERT_TRUE(display.usable()) << "run under xvfb-run";
    const QString shared = root_.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_TRUE(QDir(root_.path()).mkpath("tmp"));
    environment_.insert("XDG_RUNTIME_DIR", shared);
    environment_.insert("TMPDIR", root_.filePath("tmp"));
    const QString socketName = QStringLiteral("/826427501985TARNOVELLE-%1").arg(getuid());
    QProcess listener;
    listener.start(QStringLiteral(FOREIGN_LISTENER),
                   {shared + socketName, QStringLiteral("65534")});
    ASSERT_TRUE(listener.waitForReadyRead(kLimitMs));
    ASSERT_EQ(listener.readLine(), "listening\n");
    ASSERT_TRUE(QFile::copy(TestGif("dispose_prev.gif"), InputFile("clip.gif")));
    OpenedFiles opened(root_.filePath("input"));

    QProcess program;
    const std::optional<xcb_window_t> window =
        StartShown(program, display, {InputFile("clip.gif")});
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(opened.waitFor("clip.gif"));
    // Its own socket is in its private folder.
    EXPECT_TRUE(
        QFileInfo::exists(root_.filePath("tmp/plumrose-runtime-%1").arg(getuid()) + socketName));

    display.requestClose(*window);
    ASSERT_TRUE(program.waitForFinished(kLimitMs));
    EXPECT_EQ(program.exitCode(), 0);
    listener.kill();
    listener.waitForFinished();
    EXPECT_EQ(listener.readAllStandardOutput(), "");
}

}  // namespace
