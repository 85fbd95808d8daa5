// The run's temporary folder: held by its descriptor, checked as the start checks it, frames
// named and deleted through it, everything in it cleared but links and folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "pipeline/HeldTempFolder.hpp"
#include "pipeline_testing.hpp"

namespace {

using pipeline::HeldTempFolder;
using pipeline_testing::TempFolder;
using pipeline_testing::WriteFile;

QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int ModeOf(const QString& path) {
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return static_cast<int>(info.st_mode & 07777);
}

TEST(HeldTempFolder, DeletesTheNumberedBitmapsOnly) {
    TempFolder temp;
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "01.bmp", "4.png"}) {
        WriteFile(temp.file(name), "x");
    }
    QFile::setPermissions(temp.file("2.bmp"), QFileDevice::ReadOwner);
    const HeldTempFolder held(temp.path());
    ASSERT_TRUE(held.isOpen());
    held.deleteFrameFiles(3, 1);
    EXPECT_TRUE(QFile::exists(temp.file("3.bmp")));
    held.deleteFrameFiles(2, 3);
    EXPECT_TRUE(QFile::exists(temp.file("1.bmp")));
    EXPECT_FALSE(QFile::exists(temp.file("2.bmp")));  // read-only too
    EXPECT_FALSE(QFile::exists(temp.file("3.bmp")));
    held.deleteFrameFiles(INT32_MAX - 1, INT32_MAX);  // ends
    held.deleteFrameFiles(1, 5000);
    EXPECT_FALSE(QFile::exists(temp.file("1.bmp")));
    EXPECT_TRUE(QFile::exists(temp.file("01.bmp")));
    EXPECT_TRUE(QFile::exists(temp.file("4.png")));
}

// Every regular file goes, whatever its name, hidden ones too; a link (named like a frame or
// not) and a folder stay, with what they lead to or hold.
TEST(HeldTempFolder, ClearsEveryFileButNeverFollowsALinkNorEntersAFolder) {
    TempFolder temp;
    TempFolder outside;
    WriteFile(outside.file("photo.bmp"), "keep");
    ASSERT_TRUE(QFile::link(outside.file("photo.bmp"), temp.file("1.bmp")));
    ASSERT_TRUE(QFile::link(outside.path(), temp.file("2.bmp")));
    for (const char* name : {"3.bmp", "12000.bmp", ".codec-tmp.0001", "notes.txt"}) {
        WriteFile(temp.file(name), "x");
    }
    ASSERT_TRUE(QDir(temp.path()).mkdir("sub"));
    WriteFile(temp.file("sub/4.bmp"), "x");
    const HeldTempFolder held(temp.path());

    held.deleteFrameFiles(1, 5);
    EXPECT_FALSE(QFile::exists(temp.file("3.bmp")));
    EXPECT_TRUE(QFile::exists(temp.file("12000.bmp")));
    held.deleteAllFiles();
    EXPECT_EQ(QDir(temp.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Name),
              QStringList({"1.bmp", "2.bmp", "sub"}));
    EXPECT_TRUE(QFileInfo(temp.file("1.bmp")).isSymLink());
    EXPECT_TRUE(QFileInfo(temp.file("2.bmp")).isSymLink());
    EXPECT_TRUE(QFile::exists(temp.file("sub/4.bmp")));
    EXPECT_EQ(ContentOf(outside.file("photo.bmp")), "keep");
}

// Once held, the folder is the one worked in: its path renamed and a link to another folder
// put in its place change nothing of where frames are written, read or deleted.
TEST(HeldTempFolder, WorksInTheFolderItCheckedAfterItsPathIsSwapped) {
    TempFolder root;
    const QString temp = root.file("Temp");
    const QString decoy = root.file("decoy");
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QDir().mkpath(decoy));
    WriteFile(decoy + "/1.bmp", "theirs");
    WriteFile(decoy + "/2.bmp", "theirs");
    const HeldTempFolder held(temp + '/');
    ASSERT_TRUE(held.isOpen());
    ASSERT_TRUE(QDir().rename(temp, root.file("Temp-moved")));
    ASSERT_TRUE(QFile::link(decoy, temp));

    WriteFile(held.frameFilePath(1), "ours");
    WriteFile(QString(held.frameInputPattern()).replace("%d", "3"), "ours");
    EXPECT_EQ(ContentOf(root.file("Temp-moved/1.bmp")), "ours");
    EXPECT_EQ(ContentOf(root.file("Temp-moved/3.bmp")), "ours");
    EXPECT_EQ(ContentOf(decoy + "/1.bmp"), "theirs");

    held.deleteFrameFiles(1, 1);
    EXPECT_FALSE(QFile::exists(root.file("Temp-moved/1.bmp")));
    held.deleteAllFiles();
    EXPECT_FALSE(QFile::exists(root.file("Temp-moved/3.bmp")));
    EXPECT_EQ(QDir(decoy).entryList(QDir::Files), QStringList({"1.bmp", "2.bmp"}));
    EXPECT_EQ(ContentOf(decoy + "/2.bmp"), "theirs");
}

// The folder is checked as the start checks it: only a real folder of the user's own is held
// (one open to others is made private); anything else is left as it is, and without a held
// folder there is no frame name and nothing is deleted.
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
        EXPECT_EQ(held.frameFilePath(1), "");
        EXPECT_EQ(held.frameInputPattern(), "");
        held.deleteFrameFiles(1, 7);
        held.deleteAllFiles();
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
        held.deleteAllFiles();
        EXPECT_EQ(ContentOf(decoy + rest + "/1.bmp"), "theirs");
        EXPECT_EQ(ModeOf(decoy + rest), 0755);
    }
}

}  // namespace
