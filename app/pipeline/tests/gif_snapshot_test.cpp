// An open GIF's bytes as they were when it was opened: what happens to the file afterwards
// never reaches the bytes the preview and the runs read, and nothing can change them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <functional>

#include "pipeline/GifSnapshot.hpp"
#include "pipeline_testing.hpp"

namespace {

using pipeline::GifSnapshot;
using pipeline_testing::ContentOf;
using pipeline_testing::Entries;
using pipeline_testing::TempFolder;
using pipeline_testing::WriteFile;

// Each case changes the GIF in its own way after the snapshot is taken, and the snapshot must
// still read the original 300000 bytes of 'a'.
TEST(GifSnapshot, KeepsTheBytesTheFileHadWhenItWasTaken) {
    const QByteArray original(300000, 'a');  // more than one chunk of any copy
    const struct {
        const char* change;
        // Gets the GIF's path and the temporary folder's path; only the replacing case uses the
        // folder, to make a second file beside the GIF.
        std::function<void(const QString& gif, const QString& folder)> make;
    } cases[] = {
        {"touched",
         [](const QString& gif, const QString&) {
             QFile file(gif);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(1),
                                          QFileDevice::FileModificationTime));
         }},
        {"overwritten in place",
         [](const QString& gif, const QString&) {
             QFile file(gif);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The new bytes have the original's length, so the file's size alone cannot show that
             // it changed.
             file.write(QByteArray(300000, 'b'));
         }},
        {"grown",
         [](const QString& gif, const QString&) { WriteFile(gif, QByteArray(400000, 'b')); }},
        {"replaced",
         [](const QString& gif, const QString& folder) {
             WriteFile(folder + "other.gif", "another file");
             // The rename puts a new file under the GIF's name, so a snapshot that kept only the
             // path would now read "another file".
             ASSERT_EQ(::rename(QFile::encodeName(folder + "other.gif").constData(),
                                QFile::encodeName(gif).constData()),
                       0);
         }},
        {"deleted", [](const QString& gif, const QString&) { ASSERT_TRUE(QFile::remove(gif)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // A fresh folder for each case keeps one case's leftovers out of the next.
        TempFolder folder;
        const QString gif = folder.file("clip.gif");
        WriteFile(gif, original);
        const GifSnapshot snapshot = GifSnapshot::Take(gif);
        ASSERT_TRUE(snapshot.isTaken());
        c.make(gif, folder.path());
        EXPECT_EQ(ContentOf(snapshot.path()), original);
        // Sealed: not even this process can change the bytes.
        const int writer = ::open(QFile::encodeName(snapshot.path()).constData(), O_WRONLY);
        // Opening for writing may fail outright; if it succeeds, the write itself must fail.
        if (writer >= 0) {
            EXPECT_LT(::write(writer, "x", 1), 0);
            ::close(writer);
        }
        // Reading again after the write attempt catches a write that reported failure but still
        // changed the bytes.
        EXPECT_EQ(ContentOf(snapshot.path()), original);
    }
}

TEST(GifSnapshot, TakesOnlyARegularFile) {
    TempFolder folder;
    // A named pipe exists and can be opened, yet it is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("pipe.gif")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.gif"));
    // A missing file, a pipe, a folder and an empty path each give a snapshot that is not taken
    // and has an empty path.
    for (const QString& path : {folder.file("missing.gif"), folder.file("pipe.gif"),
                                folder.file("folder.gif"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        const GifSnapshot snapshot = GifSnapshot::Take(path);
        EXPECT_FALSE(snapshot.isTaken());
        EXPECT_EQ(snapshot.path(), "");
    }
    // A file of zero bytes is still a regular file, so being empty is no reason to refuse it.
    WriteFile(folder.file("empty.gif"), "");
    EXPECT_TRUE(GifSnapshot::Take(folder.file("empty.gif")).isTaken());
}

}  // namespace
