// Output folder, output path and unique names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

#include "encoder/output_names.hpp"
#include "pipeline/FileNames.hpp"
#include "pipeline/OutputFile_Mods.hpp"
#include "pipeline_testing.hpp"
#include "shell/Folders.hpp"

namespace {

using namespace pipeline;
using pipeline_testing::TempFolder;
using pipeline_testing::WriteFile;

// Each case pairs a path with the folder part ParentFolderName must give. A trailing slash is set
// aside first, so "/out/folder/" gives "/out". A file at the root keeps "/", and a name with no
// slash gives empty text, as "/" alone does. Only the last slash splits, so "/out//a.gif" keeps
// "/out/".
TEST(FileNames, ParentFolder) {
    struct Case {
        const char* path;
        const char* parent;
    };
    const Case cases[] = {
        {"/out/clip.gif", "/out"}, {"/clip.gif", "/"},       {"clip.gif", ""},
        {"/out/folder/", "/out"},  {"/out//a.gif", "/out/"}, {"/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParentFolderName(c.path), QLatin1String(c.parent)) << c.path;
    }
    // WithSeparator adds a slash only when one is not already at the end.
    EXPECT_EQ(WithSeparator("/out"), QStringLiteral("/out/"));
    EXPECT_EQ(WithSeparator("/out/"), QStringLiteral("/out/"));
}

// The word replaces only the suffix after the last dot, so "clip.anim.gif" keeps ".anim". A
// doubled slash in the folder part comes out as one.
TEST(BuildOutputPath, FolderBaseNameAndWord) {
    EXPECT_EQ(BuildOutputPath("/out/clip.gif", "MP4"), QStringLiteral("/out/clip.MP4"));
    EXPECT_EQ(BuildOutputPath("/out//clip.anim.gif", "AVI"), QStringLiteral("/out/clip.anim.AVI"));
    EXPECT_EQ(BuildOutputPath("/clip.gif", "3GP"), QStringLiteral("/clip.3GP"));
}

// The order being checked: the path itself when free, even inside a folder that does not exist.
// Then "_(new)" before the extension. Then the first free "_(new_N)". Here "_(new_1)" is already
// taken, so the third answer is "_(new_2)".
TEST(MakeUniqueFileName, NeverOverwrites) {
    TempFolder folder;
    const QString clip = folder.file("clip.MP4");
    EXPECT_EQ(MakeUniqueFileName(clip), clip);
    EXPECT_EQ(MakeUniqueFileName(folder.file("missing/clip.MP4")), folder.file("missing/clip.MP4"));

    WriteFile(folder.file("clip_(new_1).MP4"), "x");
    EXPECT_EQ(MakeUniqueFileName(clip), clip);  // only the numbered one exists
    WriteFile(clip, "x");
    EXPECT_EQ(MakeUniqueFileName(clip), folder.file("clip_(new).MP4"));
    WriteFile(folder.file("clip_(new).MP4"), "x");
    EXPECT_EQ(MakeUniqueFileName(clip), folder.file("clip_(new_2).MP4"));

    // A folder or a dangling link takes a name as a file does.
    ASSERT_TRUE(QDir(folder.path()).mkdir("clip_(new_2).MP4"));
    ASSERT_TRUE(QFile::link(folder.file("nowhere"), folder.file("clip_(new_3).MP4")));
    EXPECT_EQ(MakeUniqueFileName(clip), folder.file("clip_(new_4).MP4"));
}

TEST(MakeUniqueFileName, GivesUpAfterItsBound) {
    TempFolder folder;
    WriteFile(folder.file("c.AVI"), "x");
    WriteFile(folder.file("c_(new).AVI"), "x");
    // With the plain name, "_(new)" and every numbered name from 1 to kNumberedOutputNames taken,
    // the search stops and returns empty text.
    for (int i = 1; i <= encoder::kNumberedOutputNames; ++i) {
        WriteFile(folder.file(QStringLiteral("c_(new_%1).AVI").arg(i)), "");
    }
    EXPECT_EQ(MakeUniqueFileName(folder.file("c.AVI")), QString());
}

// A folder that is missing at one level is created. A deeper missing path fails, and so does a
// path that is a file. Each failure records one message: the path, "\r\n" and the system error
// text, with style 16 and an empty title. Blank text is replaced in place, and in the box when one
// is given, by the personal documents folder. Success then depends only on that folder's name
// being non-empty.
TEST(EnsureOutputFolder, CreatesReplacesOrReports) {
    pipeline_testing::EnsureApplication();
    pipeline_testing::RecordingPresenters recorded;
    TempFolder folder;
    QLineEdit box;

    QString existing = folder.path();
    EXPECT_TRUE(EnsureOutputFolder(existing, &box));
    QString created = folder.file("new");
    EXPECT_TRUE(EnsureOutputFolder(created, &box));
    EXPECT_TRUE(QDir(created).exists());

    QString deep = folder.file("missing/deeper/");
    EXPECT_FALSE(EnsureOutputFolder(deep, &box));
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_EQ(recorded.messages[0].text, deep + QStringLiteral("\r\nNo such file or directory"));
    EXPECT_EQ(recorded.messages[0].style, 16);
    EXPECT_EQ(recorded.messages[0].title, QString());

    WriteFile(folder.file("file"), "x");
    QString file = folder.file("file");
    EXPECT_FALSE(EnsureOutputFolder(file, &box));
    EXPECT_EQ(recorded.messages.back().text, file + QStringLiteral("\r\nFile exists"));

    // Blanks: the documents folder, shown in the box.
    QString blanks = QStringLiteral("   ");
    const QString documents = shell::GetSpecialFolder(shell::kFolderPersonal);
    const bool ok = EnsureOutputFolder(blanks, &box);
    EXPECT_EQ(box.text(), documents);
    EXPECT_EQ(blanks, documents);
    EXPECT_EQ(ok, !documents.isEmpty());
    QString noBox = QStringLiteral(" ");
    EXPECT_EQ(EnsureOutputFolder(noBox, nullptr), !documents.isEmpty());
    EXPECT_EQ(noBox, documents);
}

}  // namespace
