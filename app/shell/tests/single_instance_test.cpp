#include "shell/SingleInstance.hpp"

#include "lifecycle_fakes.hpp"
#include "qt_application.hpp"
#include "scoped_env.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

namespace {

using lifecycle_test::RunHandOverClient;
using lifecycle_test::WaitUntil;

// Each test has a runtime folder of its own, which the client process inherits.
class SingleInstanceTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        QObject::connect(&server_, &shell::InstanceServer::textReceived,
                         [this](const QString& text) { received_ << text; });
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", savedRuntime_); }

    // Sends raw bytes as a client would and waits until the server has dealt with them.
    void SendRaw(const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(shell::InstanceSocketPath(shell::InstanceMarker));
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        socket.flush();
        ASSERT_TRUE(
            WaitUntil([&socket] { return socket.state() == QLocalSocket::UnconnectedState; }));
        QCoreApplication::processEvents();
    }

    QTemporaryDir runtime_;
    QByteArray savedRuntime_;
    shell::InstanceServer server_;
    QStringList received_;
};

TEST_F(SingleInstanceTest, SecondProcessHandsOverItsFileMadeAbsolute) {
    ASSERT_FALSE(shell::FindPrevInstance(server_, shell::InstanceMarker, true));
    ASSERT_TRUE(server_.isListening());
    QTemporaryDir work;
    QDir(work.path()).mkpath("clips");

    EXPECT_EQ(RunHandOverClient({"clips/run cycle.gif"}, work.path()), 0);
    ASSERT_TRUE(WaitUntil([this] { return received_.size() == 1; }));
    EXPECT_EQ(received_[0], work.path() + "/clips/run cycle.gif");

    // Started without a file: a single blank arrives.
    EXPECT_EQ(RunHandOverClient({}, work.path()), 0);
    ASSERT_TRUE(WaitUntil([this] { return received_.size() == 2; }));
    EXPECT_EQ(received_[1], " ");

    // A name that no file has loses the blanks, then the quotes, at its ends before it is
    // made absolute.
    EXPECT_EQ(RunHandOverClient({" \"clips/run cycle.gif\" "}, work.path()), 0);
    ASSERT_TRUE(WaitUntil([this] { return received_.size() == 3; }));
    EXPECT_EQ(received_[2], work.path() + "/clips/run cycle.gif");
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedInstanceDoesNotStopTheNextStart) {
    const QString path = shell::InstanceSocketPath(shell::InstanceMarker);
    ASSERT_FALSE(path.isEmpty());
    // A bound socket whose process is gone: the file stays, nobody listens.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof(address.sun_path));
    memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    ASSERT_TRUE(QFile::exists(path));

    // Not taken for a running instance, and replaced by this one's socket.
    ASSERT_FALSE(shell::FindPrevInstance(server_, shell::InstanceMarker, true));
    ASSERT_TRUE(server_.isListening());
    EXPECT_EQ(RunHandOverClient({"/tmp/a.gif"}, runtime_.path()), 0);
    ASSERT_TRUE(WaitUntil([this] { return received_.size() == 1; }));
    EXPECT_EQ(received_[0], "/tmp/a.gif");
}

TEST_F(SingleInstanceTest, PathsTheCommandLineCanCarryArriveIntact) {
    ASSERT_FALSE(shell::FindPrevInstance(server_, shell::InstanceMarker, true));
    const QStringList paths{
        "/tmp/two\nlines.gif",        // the line's own end inside the path
        "/tmp/back\\slash.gif",       // the escape character itself
        "/tmp/not\\na newline.gif",   // a backslash before an "n" stays a backslash and an "n"
        "/tmp/tab\tand\rreturn.gif",  // other control characters travel as they are
        "/tmp/ lead and \n.gif",      // blanks and a newline at a name's ends
        QString::fromUtf8("/tmp/caf\xc3\xa9 \xe2\x98\x83.gif"),
    };
    for (const QString& path : paths) {
        EXPECT_EQ(RunHandOverClient({path}, runtime_.path()), 0);
    }
    ASSERT_TRUE(WaitUntil([this, &paths] { return received_.size() == paths.size(); }));
    EXPECT_EQ(received_, paths);
}

TEST_F(SingleInstanceTest, TakesOneBoundedUtf8LineAndDropsTheRest) {
    ASSERT_TRUE(server_.listen(shell::InstanceSocketPath(shell::InstanceMarker)));
    const QByteArray longest(shell::kHandOverPathLimit - 4, 'a');
    const QByteArray escapes(shell::kHandOverPathLimit - 4, '\\');
    SendRaw(longest + ".gif\n");
    SendRaw(longest + "a.gif\n");                           // one byte too many
    SendRaw(escapes + escapes + ".gif\n");                  // the longest path, every byte escaped
    SendRaw(escapes + escapes + "\\\\.gif\n");              // one escaped byte too many
    SendRaw(QByteArray(100000, 'b'));                       // never ends its line
    SendRaw("/tmp/\xff\xfe.gif\n");                         // not UTF-8
    SendRaw(QByteArray("/tmp/a\0b.gif\n", 13));             // a NUL cannot be in a path
    SendRaw("/tmp/a\\0b.gif\n");                            // an escape that does not exist
    SendRaw("/tmp/a.gif\\\n");                              // an escape cut short
    SendRaw("  /tmp/caf\xc3\xa9.gif \n/tmp/second.gif\n");  // one line per connection
    ASSERT_TRUE(WaitUntil([this] { return received_.size() >= 3; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(received_.size(), 3);
    EXPECT_EQ(received_[0], QString::fromLatin1(longest + ".gif"));
    EXPECT_EQ(received_[1], QString::fromLatin1(QByteArray(escapes.size(), '\\') + ".gif"));
    EXPECT_EQ(received_[2], QString::fromUtf8("  /tmp/caf\xc3\xa9.gif "));
}

TEST_F(SingleInstanceTest, ConnectionThatNeverEndsItsLineIsClosed) {
    ASSERT_TRUE(server_.listen(shell::InstanceSocketPath(shell::InstanceMarker)));
    QLocalSocket socket;
    socket.connectToServer(shell::InstanceSocketPath(shell::InstanceMarker));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("/tmp/a.gif");
    socket.flush();
    EXPECT_TRUE(WaitUntil([&socket] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(received_.isEmpty());
}

TEST_F(SingleInstanceTest, SocketIsPrivateToTheUser) {
    ASSERT_FALSE(shell::FindPrevInstance(server_, shell::InstanceMarker, false));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(shell::InstanceSocketPath(shell::InstanceMarker)), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
}

// A user nobody logs in as, for the listeners of another user.
constexpr uid_t kOtherUser = 65534;

// A local socket's address holds a path of at most 107 bytes and its NUL (sun_path, unix(7)).
constexpr int kLongestSocketPath = 107;

// The socket's choice of folder, with a temporary folder of its own for the fallback.
class InstanceSocketPath : public ::testing::Test {
  protected:
    // A private folder whose name, made of `padding` and then "r"s, makes the socket's path
    // exactly `bytes` long.
    QString RuntimeFolderForSocketPath(int bytes, const QString& padding) const {
        const qsizetype fixed = (folders.path() + "/" + socketName).toUtf8().size();
        QString name;
        while (fixed + (name + padding).toUtf8().size() <= bytes) {
            name += padding;
        }
        name += QString(bytes - fixed - name.toUtf8().size(), QLatin1Char('r'));
        const QString folder = folders.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(chmod(QFile::encodeName(folder), 0700), 0);
        return folder;
    }

    QTemporaryDir temp;
    QTemporaryDir folders;
    const quarvo_test::ScopedEnv tmpdir{"TMPDIR", temp.path().toStdString()};
    const QString socketName = QString("/826427501985TARNOVELLE-%1").arg(getuid());
    const QString fallback = temp.path() + QString("/plumrose-runtime-%1").arg(getuid());
};

TEST_F(InstanceSocketPath, RuntimeFolderIsUsedOnlyWhenItIsTheUsersPrivateFolder) {
    const QString own = folders.filePath("own");
    QDir().mkpath(own);
    chmod(QFile::encodeName(own), 0700);

    struct Case {
        const char* name;
        mode_t mode;  // 0: not made here
        bool used;
    };
    const Case cases[] = {
        {"own", 0, true},          {"shared", 01777, false}, {"group", 0750, false},
        {"readable", 0704, false}, {"missing", 0, false},    {"link", 0, false},
    };
    symlink(QFile::encodeName(own), QFile::encodeName(folders.filePath("link")));
    for (const Case& c : cases) {
        const QString folder = folders.filePath(c.name);
        if (c.mode != 0) {
            QDir().mkpath(folder);
            chmod(QFile::encodeName(folder), c.mode);
        }
        const quarvo_test::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.toStdString());
        EXPECT_EQ(shell::InstanceSocketPath(shell::InstanceMarker),
                  (c.used ? folder : fallback) + socketName)
            << c.name;
    }
    if (geteuid() == 0) {  // only root can give a folder to another user
        const QString foreign = folders.filePath("foreign");
        QDir().mkpath(foreign);
        chmod(QFile::encodeName(foreign), 0700);
        ASSERT_EQ(chown(QFile::encodeName(foreign), kOtherUser, kOtherUser), 0);
        const quarvo_test::ScopedEnv runtime("XDG_RUNTIME_DIR", foreign.toStdString());
        EXPECT_EQ(shell::InstanceSocketPath(shell::InstanceMarker), fallback + socketName);
    }

    // The fallback is made private, and is not used once others may enter it.
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(fallback), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    chmod(QFile::encodeName(fallback), 0755);
    const quarvo_test::ScopedEnv empty("XDG_RUNTIME_DIR", "");
    EXPECT_TRUE(shell::InstanceSocketPath(shell::InstanceMarker).isEmpty());
}

// A runtime folder in which the socket's path is longer than a local socket takes, or one
// named by a relative path, gives way to the private fallback; when the path does not fit
// there either, there is no socket rather than one that nobody can reach.
TEST_F(InstanceSocketPath, RuntimeFolderIsUsedOnlyWhenTheSocketPathFitsInIt) {
    const QString twoBytes = QString::fromUtf8("\xc3\xa9");

    struct Case {
        int socketPathBytes;
        QString padding;
        bool used;
    } const cases[] = {
        {kLongestSocketPath, "a", true},
        {kLongestSocketPath + 1, "b", false},
        {kLongestSocketPath, twoBytes, true},
        {kLongestSocketPath + 1, twoBytes, false},  // 108 bytes in fewer characters
        {300, "c", false},
    };
    for (const Case& c : cases) {
        const QString folder = RuntimeFolderForSocketPath(c.socketPathBytes, c.padding);
        SCOPED_TRACE(folder.toStdString());
        const quarvo_test::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.toStdString());
        EXPECT_EQ(shell::InstanceSocketPath(shell::InstanceMarker),
                  (c.used ? folder : fallback) + socketName);
    }

    // A private folder named relative to the working folder is not a runtime folder.
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folders.path()));
    ASSERT_TRUE(QDir().mkpath("relative"));
    chmod("relative", 0700);
    {
        const quarvo_test::ScopedEnv runtime("XDG_RUNTIME_DIR", "relative");
        EXPECT_EQ(shell::InstanceSocketPath(shell::InstanceMarker), fallback + socketName);
    }
    QDir::setCurrent(workingFolder);

    const QString longTemp = folders.filePath(QString(150, 'd'));
    ASSERT_TRUE(QDir().mkpath(longTemp));
    const quarvo_test::ScopedEnv longTmpdir("TMPDIR", longTemp.toStdString());
    const quarvo_test::ScopedEnv runtime("XDG_RUNTIME_DIR",
                                         RuntimeFolderForSocketPath(300, "e").toStdString());
    EXPECT_EQ(shell::InstanceSocketPath(shell::InstanceMarker), "");
}

// A second start finds another user's listener on its socket: it hands nothing over and
// starts as the running instance.
TEST_F(SingleInstanceTest, ListenerOfAnotherUserIsNeverHandedAPath) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "listening as another user needs root";
    }
    const QString path = shell::InstanceSocketPath(shell::InstanceMarker);
    // The socket file is this user's; the process listening on it is not.
    QProcess listener;
    listener.start(FOREIGN_LISTENER, {path, QString::number(kOtherUser)});
    ASSERT_TRUE(listener.waitForReadyRead(5000)) << listener.readAllStandardError().toStdString();
    ASSERT_EQ(listener.readLine(), "listening\n");

    EXPECT_EQ(RunHandOverClient({"/tmp/private.gif"}, runtime_.path()), 3);
    listener.kill();
    listener.waitForFinished();
    EXPECT_EQ(listener.readAllStandardOutput(), "");
}

TEST_F(SingleInstanceTest, SocketFileOfAnotherUserIsNotConnectedTo) {
    const QString path = shell::InstanceSocketPath(shell::InstanceMarker);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(fd, 8), 0);
    if (chown(native.constData(), kOtherUser, kOtherUser) != 0) {
        close(fd);
        GTEST_SKIP() << "giving a socket file to another user needs root";
    }

    EXPECT_EQ(RunHandOverClient({"/tmp/private.gif"}, runtime_.path()), 3);
    // Nobody connected: there is no connection to accept.
    EXPECT_LT(accept(fd, nullptr, nullptr), 0);
    EXPECT_EQ(errno, EAGAIN);
    close(fd);
}

}  // namespace
