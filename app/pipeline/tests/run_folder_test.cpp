// A run's own folder below Temp: made private and locked, frames named and counted through
// its descriptor, removed with what its run put in it; and left, by a run that was killed, for
// the next clean-up to remove with its unfinished video.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <signal.h>
#include <sys/stat.h>

#include "pipeline/HeldTempFolder.hpp"
#include "pipeline/RunFolder.hpp"
#include "pipeline_testing.hpp"

namespace {

using pipeline::HeldTempFolder;
using pipeline::RunFolder;
using pipeline_testing::ContentOf;
using pipeline_testing::Entries;
using pipeline_testing::TempFolder;
using pipeline_testing::WriteFile;

// The run folders in Temp, by name.
QStringList RunFolders(const QString& temp) {
    return Entries(temp).filter(QRegularExpression("^run-[0-9a-f]{16}$"));
}

TEST(RunFolder, IsMadePrivateAndLockedAndRemovedWithWhatItsRunPutInIt) {
    TempFolder temp;
    const HeldTempFolder held(temp.path());
    RunFolder run = RunFolder::MakeIn(held);
    RunFolder other = RunFolder::MakeIn(held);
    ASSERT_TRUE(run.isOpen());
    ASSERT_TRUE(other.isOpen());
    const QStringList made = RunFolders(temp.path());
    ASSERT_EQ(made.size(), 2) << Entries(temp.path()).join(' ').toStdString();
    for (const QString& name : made) {
        EXPECT_EQ(Entries(temp.file(name)), QStringList{"run.lock"});
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(temp.file(name)).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }

    for (int n = 1; n <= 3; ++n) {
        WriteFile(run.frameFilePath(n), "frame");
    }
    WriteFile(QString(run.frameInputPattern()).replace("%d", "4"), "frame");
    EXPECT_EQ(run.firstMissingFrame(4), 0);
    EXPECT_EQ(other.firstMissingFrame(1), 1);
    ASSERT_TRUE(QFile::remove(run.frameFilePath(2)));
    EXPECT_EQ(run.firstMissingFrame(4), 2);
    WriteFile(run.frameFilePath(2), "frame");
    ASSERT_TRUE(QFile::link(temp.file("elsewhere.bmp"), run.frameFilePath(5)));
    WriteFile(temp.file("elsewhere.bmp"), "not a frame of the run");
    EXPECT_EQ(run.firstMissingFrame(5), 5) << "a link is no frame";
    ASSERT_TRUE(QFile::remove(run.frameFilePath(5)));

    WriteFile(run.frameFilePath(6) + ".tmp", "x");  // a file of the run's folder not its own
    WriteFile(other.frameFilePath(1), "frame");
    WriteFile(QString(other.frameFilePath(1)).replace("1.bmp", ".codec-tmp.0000000a"), "x");
    other.remove();
    EXPECT_FALSE(other.isOpen());
    EXPECT_EQ(other.frameFilePath(1), "");
    run.remove();
    const QStringList left = RunFolders(temp.path());
    ASSERT_EQ(left.size(), 1) << "the folder with a file of another name stays";
    EXPECT_EQ(Entries(temp.file(left[0])), QStringList({"6.bmp.tmp", "run.lock"}));
    EXPECT_EQ(ContentOf(temp.file("elsewhere.bmp")), "not a frame of the run");

    // Its lock is free now: a clean-up tries it again, and keeps what is not a run's.
    held.removeLeftovers();
    EXPECT_EQ(Entries(temp.file(left[0])), QStringList({"6.bmp.tmp", "run.lock"}));
}

// A note of a file that cannot exist, its name being longer than its folder takes, keeps no run
// folder: nothing is there to remove again later.
TEST(RunFolder, ANoteOfANameTooLongForItsFolderKeepsNoFolder) {
    TempFolder temp;
    TempFolder output;
    const HeldTempFolder held(temp.path());
    RunFolder run = RunFolder::MakeIn(held);
    ASSERT_TRUE(run.isOpen());
    run.recordUnfinishedVideo(output.file('.' + QString(300, u'n') + ".MP4.0badcafe.part"));
    run.remove();
    EXPECT_EQ(Entries(temp.path()), QStringList());
}

// The placeholder that held a video's name for a rename that never came goes with the
// unfinished video while it is empty; a file there that is not empty is a video, and stays.
TEST(RunFolder, ANotedPlaceholderGoesWhileItIsEmpty) {
    for (const QByteArray& content : {QByteArray(), QByteArray("the video")}) {
        TempFolder temp;
        TempFolder output;
        const HeldTempFolder held(temp.path());
        RunFolder run = RunFolder::MakeIn(held);
        ASSERT_TRUE(run.isOpen());
        run.recordUnfinishedVideo(output.file(".clip.MP4.0badcafe.part"));
        WriteFile(output.file(".clip.MP4.0badcafe.part"), "the video");
        WriteFile(output.file(".clip.MP4.0badcafe.name"), "clip.MP4");
        WriteFile(output.file("clip.MP4"), content);
        run.remove();
        EXPECT_EQ(Entries(output.path()),
                  content.isEmpty() ? QStringList() : QStringList({"clip.MP4"}));
        EXPECT_EQ(Entries(temp.path()), QStringList());
    }
}

// Once made, the run folder is the one worked in: Temp renamed and a link to another folder
// put in its place change nothing of where frames are written, counted and removed.
TEST(RunFolder, WorksInTheFolderItMadeAfterTempIsSwapped) {
    TempFolder root;
    const QString temp = root.file("Temp");
    const QString decoy = root.file("decoy");
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QDir().mkpath(decoy));
    RunFolder run = RunFolder::MakeIn(HeldTempFolder(temp + '/'));
    ASSERT_TRUE(run.isOpen());
    const QString name = RunFolders(temp).value(0);
    ASSERT_TRUE(QDir().mkpath(decoy + '/' + name));
    WriteFile(decoy + '/' + name + "/1.bmp", "theirs");
    ASSERT_TRUE(QDir().rename(temp, root.file("Temp-moved")));
    ASSERT_TRUE(QFile::link(decoy, temp));

    WriteFile(run.frameFilePath(1), "ours");
    WriteFile(QString(run.frameInputPattern()).replace("%d", "2"), "ours");
    EXPECT_EQ(ContentOf(root.file("Temp-moved/") + name + "/1.bmp"), "ours");
    EXPECT_EQ(ContentOf(root.file("Temp-moved/") + name + "/2.bmp"), "ours");
    EXPECT_EQ(run.firstMissingFrame(2), 0);
    run.remove();
    EXPECT_EQ(Entries(root.file("Temp-moved")), QStringList());
    EXPECT_EQ(ContentOf(decoy + '/' + name + "/1.bmp"), "theirs");
}

// A run killed while its encoding writes (SIGKILL, a power loss) cannot clean up: its folder
// stays, and so does the unfinished video it noted. While the run lives, a clean-up leaves
// both alone; once it is dead, the next clean-up removes them, and only them.
TEST(RunFolder, AKilledRunsFolderAndUnfinishedVideoGoAtTheNextCleanUp) {
    pipeline_testing::EnsureApplication();
    TempFolder temp;
    TempFolder output;
    const QString unfinished = output.file(".clip.MP4.0badcafe.part");
    WriteFile(output.file(".clip.MP4.12345678.part"), "another run's");
    WriteFile(output.file("clip.MP4"), "the user's");
    // Killed while an empty file of its own held the name clip_(new).MP4 for the video.
    WriteFile(output.file(".clip.MP4.0badcafe.name"), "clip_(new).MP4");
    WriteFile(output.file("clip_(new).MP4"), "");
    QProcess run;
    run.start(KILLED_RUN_CHILD, {temp.path(), unfinished});
    ASSERT_TRUE(run.waitForReadyRead(30000));
    ASSERT_EQ(run.readAllStandardOutput().trimmed(), "ready");
    const QStringList made = RunFolders(temp.path());
    ASSERT_EQ(made.size(), 1);
    const QString folder = temp.file(made[0]);
    EXPECT_EQ(Entries(folder),
              QStringList({"1.bmp", "2.bmp", "3.bmp", "run.lock", "unfinished-video"}));

    const HeldTempFolder held(temp.path());
    held.removeLeftovers();
    EXPECT_EQ(Entries(folder).size(), 5) << "the run goes on";
    EXPECT_TRUE(QFile::exists(unfinished));

    ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
    ASSERT_TRUE(run.waitForFinished(30000));
    held.removeLeftovers();
    EXPECT_EQ(Entries(temp.path()), QStringList());
    EXPECT_EQ(Entries(output.path()), QStringList({".clip.MP4.12345678.part", "clip.MP4"}));
}

}  // namespace
