// The program's Temp folder: held by its descriptor, checked as the start checks it, and
// cleaned of what runs that are over left in it, and of nothing else.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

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

int ModeOf(const QString& path) {
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return static_cast<int>(info.st_mode & 07777);
}

// What the clean-up takes from Temp is only what runs that are over left there: the frame
// bitmaps 1.bmp to 5000.bmp that runs once wrote straight into it, and the folders of runs
// whose lock nobody holds, with their frames, the codec's unfinished files, the note of their
// unfinished video and that video. Everything of another name stays: the user's own files and
// folders, output that was written into Temp, a link (and what it leads to), a folder named
// like a run's without a lock, and the folder of a run that goes on.
TEST(HeldTempFolder, RemovesOnlyWhatRunsThatAreOverLeft) {
    TempFolder temp;
    TempFolder outside;
    WriteFile(outside.file("photo.bmp"), "keep");
    ASSERT_TRUE(QFile::link(outside.file("photo.bmp"), temp.file("3.bmp")));
    for (const char* name : {"1.bmp", "2.bmp", "5000.bmp", "5001.bmp", "01.bmp", "notes.txt",
                             "clip.MP4", "1.PNG", "7.BMP", ".codec-tmp.0001"}) {
        WriteFile(temp.file(name), "x");
    }
    QFile::setPermissions(temp.file("2.bmp"), QFileDevice::ReadOwner);
    ASSERT_TRUE(QDir(temp.path()).mkpath("mine"));
    WriteFile(temp.file("mine/4.bmp"), "x");
    ASSERT_TRUE(QDir(temp.path()).mkpath("run-without-lock"));
    WriteFile(temp.file("run-without-lock/1.bmp"), "x");

    // A run that is over: its lock file is there, nobody holds it.
    const QString over = temp.file("run-0123456789abcdef/");
    ASSERT_TRUE(QDir().mkpath(over));
    for (const char* name : {"run.lock", "1.bmp", "2.bmp", "10.bmp", ".codec-tmp.00000001"}) {
        WriteFile(over + name, "x");
    }
    const QString unfinished = outside.file(".clip.MP4.0badcafe.part");
    const QString othersUnfinished = outside.file(".clip.MP4.12345678.part");
    WriteFile(unfinished, "video");
    WriteFile(othersUnfinished, "video");
    WriteFile(outside.file("clip.MP4"), "video");
    WriteFile(over + "unfinished-video", QFile::encodeName(unfinished));
    // One that is over too, but whose note names a file not named as an unfinished video,
    // and one whose folder also holds the user's output.
    const QString noted = temp.file("run-00000000000000aa/");
    ASSERT_TRUE(QDir().mkpath(noted));
    WriteFile(noted + "run.lock", "");
    WriteFile(noted + "unfinished-video", QFile::encodeName(outside.file("clip.MP4")));
    const QString withOutput = temp.file("run-00000000000000bb/");
    ASSERT_TRUE(QDir().mkpath(withOutput));
    for (const char* name : {"run.lock", "1.bmp", "1.PNG"}) {
        WriteFile(withOutput + name, "x");
    }

    const HeldTempFolder held(temp.path());
    ASSERT_TRUE(held.isOpen());
    // A run that goes on, of this window or of another one sharing the data folder.
    const RunFolder running = RunFolder::MakeIn(held);
    ASSERT_TRUE(running.isOpen());
    WriteFile(running.frameFilePath(1), "running");
    held.removeLeftovers();

    const QStringList left = Entries(temp.path());
    EXPECT_FALSE(left.contains("1.bmp"));
    EXPECT_FALSE(left.contains("2.bmp"));  // read-only too
    EXPECT_FALSE(left.contains("5000.bmp"));
    EXPECT_FALSE(left.contains("run-0123456789abcdef"));
    EXPECT_FALSE(left.contains("run-00000000000000aa"));
    for (const char* name :
         {"3.bmp", "5001.bmp", "01.bmp", "notes.txt", "clip.MP4", "1.PNG", "7.BMP",
          ".codec-tmp.0001", "mine", "run-without-lock", "run-00000000000000bb"}) {
        EXPECT_TRUE(left.contains(name)) << name;
    }
    EXPECT_EQ(left.size(), 12) << left.join(' ').toStdString();  // and the running one
    EXPECT_TRUE(QFileInfo(temp.file("3.bmp")).isSymLink());
    EXPECT_EQ(ContentOf(outside.file("photo.bmp")), "keep");
    EXPECT_TRUE(QFile::exists(temp.file("mine/4.bmp")));
    EXPECT_TRUE(QFile::exists(temp.file("run-without-lock/1.bmp")));
    EXPECT_EQ(Entries(withOutput), QStringList({"1.PNG", "run.lock"}));
    EXPECT_FALSE(QFile::exists(unfinished));
    EXPECT_EQ(ContentOf(othersUnfinished), "video");
    EXPECT_EQ(ContentOf(outside.file("clip.MP4")), "video");
    EXPECT_EQ(ContentOf(running.frameFilePath(1)), "running");
}

// The folder is checked as the start checks it: only a real folder of the user's own is held
// (one open to others is made private); anything else is left as it is, and without a held
// folder no run folder is made and nothing is deleted.
TEST(HeldTempFolder, HoldsOnlyTheUsersOwnRealFolder) {
    TempFolder root;
    const QString decoy = root.file("decoy");
    ASSERT_TRUE(QDir().mkpath(decoy));
    ASSERT_EQ(chmod(QFile::encodeName(decoy).constData(), 0777), 0);
    WriteFile(decoy + "/1.bmp", "theirs");
    ASSERT_TRUE(QFile::link(decoy, root.file("link")));
    WriteFile(root.file("file"), "x");
    constexpr uid_t kNobody = 65534;
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_TRUE(QDir().mkpath(root.file("foreign")));
        WriteFile(root.file("foreign/1.bmp"), "theirs");
        ASSERT_EQ(chown(QFile::encodeName(root.file("foreign")).constData(), kNobody, kNobody), 0);
    }
    // Names relative to the working folder would reach into it.
    WriteFile(root.file("7.bmp"), "x");
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    for (const QString& refused : {root.file("link"), root.file("link/"), root.file("missing"),
                                   root.file("file"), root.file("foreign"), QString()}) {
        SCOPED_TRACE(refused.toStdString());
        const HeldTempFolder held(refused);
        EXPECT_FALSE(held.isOpen());
        EXPECT_FALSE(RunFolder::MakeIn(held).isOpen());
        held.removeLeftovers();
    }
    QDir::setCurrent(working);
    EXPECT_TRUE(QFile::exists(root.file("7.bmp")));
    EXPECT_EQ(ModeOf(decoy), 0777);
    EXPECT_EQ(ContentOf(decoy + "/1.bmp"), "theirs");
    if (asRoot) {
        EXPECT_EQ(ContentOf(root.file("foreign/1.bmp")), "theirs");
    }

    ASSERT_TRUE(HeldTempFolder(decoy).isOpen());
    EXPECT_EQ(ModeOf(decoy), 0700);
}

// Below its anchor (the data home) every level is checked: a level swapped for a link to a
// folder that holds a folder of the same name is refused, where a check of the last level
// alone would take that folder for Temp.
TEST(HeldTempFolder, ChecksEveryLevelBelowItsAnchor) {
    for (const char* swapped : {"Corvalent", "Corvalent/Tessaly", "Corvalent/Tessaly/Temp"}) {
        SCOPED_TRACE(swapped);
        TempFolder home;
        const QString temp = home.file("Corvalent/Tessaly/Temp");
        ASSERT_TRUE(QDir().mkpath(temp));
        ASSERT_TRUE(HeldTempFolder(temp + '/', home.path()).isOpen());

        // The decoy holds the rest of the chain, so the swapped path still names a Temp.
        const QString decoy = home.file("decoy");
        const QString rest = QString(temp).mid(home.file(swapped).size());
        ASSERT_TRUE(QDir().mkpath(decoy + rest));
        ASSERT_EQ(chmod(QFile::encodeName(decoy + rest).constData(), 0755), 0);
        WriteFile(decoy + rest + "/1.bmp", "theirs");
        ASSERT_TRUE(QDir().rename(home.file(swapped), home.file("moved")));
        ASSERT_TRUE(QFile::link(decoy, home.file(swapped)));

        const HeldTempFolder held(temp + '/', home.path());
        EXPECT_FALSE(held.isOpen());
        held.removeLeftovers();
        EXPECT_EQ(ContentOf(decoy + rest + "/1.bmp"), "theirs");
        EXPECT_EQ(ModeOf(decoy + rest), 0755);
    }
}

}  // namespace
