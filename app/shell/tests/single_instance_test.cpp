#include "shell/SingleInstance.hpp"

#include "lifecycle_fakes.hpp"
#include "qt_application.hpp"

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

namespace {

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

    // Runs the client as a second process while this one serves; its exit code.
    int RunClient(const QStringList& arguments, const QString& workingFolder) {
        QProcess client;
        client.setWorkingDirectory(workingFolder);
        client.start(HANDOVER_CLIENT, arguments);
        EXPECT_TRUE(client.waitForStarted());
        EXPECT_TRUE(WaitUntil([&client] { return client.state() == QProcess::NotRunning; }));
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    }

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

    EXPECT_EQ(RunClient({"clips/run cycle.gif"}, work.path()), 0);
    ASSERT_TRUE(WaitUntil([this] { return received_.size() == 1; }));
    EXPECT_EQ(received_[0], work.path() + "/clips/run cycle.gif");

    // Started without a file: a blank arrives, which reads as an empty text.
    EXPECT_EQ(RunClient({}, work.path()), 0);
    ASSERT_TRUE(WaitUntil([this] { return received_.size() == 2; }));
    EXPECT_EQ(received_[1], "");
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
    EXPECT_EQ(RunClient({"/tmp/a.gif"}, runtime_.path()), 0);
    ASSERT_TRUE(WaitUntil([this] { return received_.size() == 1; }));
    EXPECT_EQ(received_[0], "/tmp/a.gif");
}

TEST_F(SingleInstanceTest, TakesOneBoundedUtf8LineAndDropsTheRest) {
    ASSERT_TRUE(server_.listen(shell::InstanceSocketPath(shell::InstanceMarker)));
    const QByteArray longest(shell::kHandOverLineLimit - 4, 'a');
    SendRaw(longest + ".gif\n");
    SendRaw(longest + "a.gif\n");                           // one byte too many
    SendRaw(QByteArray(100000, 'b'));                       // never ends its line
    SendRaw("/tmp/\xff\xfe.gif\n");                         // not UTF-8
    SendRaw(QByteArray("/tmp/a\0b.gif\n", 13));             // a NUL cannot be in a path
    SendRaw("  /tmp/caf\xc3\xa9.gif \n/tmp/second.gif\n");  // one line per connection
    ASSERT_TRUE(WaitUntil([this] { return received_.size() >= 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(received_.size(), 2);
    EXPECT_EQ(received_[0], QString::fromLatin1(longest + ".gif"));
    EXPECT_EQ(received_[1], QString::fromUtf8("/tmp/caf\xc3\xa9.gif"));
}

TEST_F(SingleInstanceTest, SocketIsPrivateToTheUser) {
    ASSERT_FALSE(shell::FindPrevInstance(server_, shell::InstanceMarker, false));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(shell::InstanceSocketPath(shell::InstanceMarker)), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(InstanceSocketPath, WithoutRuntimeFolderUsesAPrivateFolderOnly) {
    QTemporaryDir temp;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const QString folder = temp.path() + QString("/plumrose-runtime-%1").arg(getuid());

    const QString path = shell::InstanceSocketPath(shell::InstanceMarker);
    EXPECT_EQ(path, folder + QString("/826427501985TARNOVELLE-%1").arg(getuid()));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder that others may enter is not used.
    chmod(QFile::encodeName(folder), 0755);
    EXPECT_TRUE(shell::InstanceSocketPath(shell::InstanceMarker).isEmpty());

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemp);
}

}  // namespace
