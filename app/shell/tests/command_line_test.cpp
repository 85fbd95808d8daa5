/*
 * Tests of the command line handling: splitting the program path from its arguments, matching
 * supported extensions, repairing quoted or blank-edged names, opening the file named on the
 * command line, and the stay-on-top switch. OpenCommandFile reads shared globals
 * (SupportedExtensions, CommandArgs, CommandArgCount, CommandExePath), so every case sets all of
 * them before the call. Messages are recorded through RecordingMessages, put in place by
 * ScopedMessages for the case's scope.
 */
#include "shell/CommandLine.hpp"

#include "lifecycle_fakes.hpp"
#include "qt_application.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using lifecycle_test::FakeMainWindow;

// Compared exactly, spelling included, with the text the program shows.
const QString kCannotOpenText =
    "Plase check if the file format supported and listed in our website.\r\n\r\nThank you.";

TEST(GetCommandArgs, SplitsTheProgramPathFromItsArguments) {
    // Seeded with a stale entry to show that the list is replaced, not appended to; the return
    // value counts the arguments after the program path, and an empty list gives 0.
    QStringList args{"left over"};
    QString exePath;
    EXPECT_EQ(shell::GetCommandArgs({"/opt/plumrose/Plumrose"}, args, exePath), 0);
    EXPECT_TRUE(args.isEmpty());
    EXPECT_EQ(exePath, "/opt/plumrose/Plumrose");

    EXPECT_EQ(shell::GetCommandArgs({"Plumrose", "/tmp/a b.gif", "-x"}, args, exePath), 2);
    EXPECT_EQ(args, QStringList({"/tmp/a b.gif", "-x"}));
    EXPECT_EQ(exePath, "Plumrose");

    EXPECT_EQ(shell::GetCommandArgs(QStringList(), args, exePath), 0);
    EXPECT_TRUE(args.isEmpty());
}

// Only the last dot of the file's own name counts: "v1.2/anim.Gif" matches, while a folder's
// extension, a longer or shorter one, a bare "gif" or a trailing dot do not.
TEST(IsSupportedFile, MatchesWholeListedExtensionsIgnoringCase) {
    shell::SupportedExtensions = "|gif|";
    EXPECT_TRUE(shell::IsSupportedFile("/x/anim.gif"));
    EXPECT_TRUE(shell::IsSupportedFile("/x/ANIM.GIF"));
    EXPECT_TRUE(shell::IsSupportedFile("/x/v1.2/anim.Gif"));
    EXPECT_FALSE(shell::IsSupportedFile("/x/anim.gi"));
    EXPECT_FALSE(shell::IsSupportedFile("/x/anim.gifs"));
    EXPECT_FALSE(shell::IsSupportedFile("/x/gif"));
    EXPECT_FALSE(shell::IsSupportedFile("/x.gif/anim"));
    EXPECT_FALSE(shell::IsSupportedFile("/x/anim."));
}

// The names repaired in a folder holding "clip.gif" and files whose exact names hold quotes or
// blanks at their ends; existence is judged in the working folder, as for a relative name
// typed there.
TEST(NameRepair, OnlyANameNoFileHasLosesOneQuoteAndLaterAlsoTheBlanksAtEachEnd) {
    QTemporaryDir folder;
    for (const char* name : {"clip.gif", "\"quoted.gif\"", " lead.gif", "trail.gif "}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString workingFolder = QDir::currentPath();
    // Existence is judged relative to the working folder, so it is moved into the temporary folder
    // and put back at the end.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    // Examples: "\"\"clip.gif\"\"" loses only the outer pair of quotes; " \"clip.gif\" " is kept
    // whole by the first start, since it begins with a blank, while the later start trims the
    // blanks and then the quotes, giving "clip.gif"; "   " trims to empty only in the later start.
    struct Case {
        QString name;
        QString firstStart;  // UnquotedUnlessExisting
        QString laterStart;  // TrimmedAndUnquotedUnlessExisting
    } const cases[] = {
        {"\"clip.gif\"", "clip.gif", "clip.gif"},
        {"\"D/q\"uo.gif\"", "D/q\"uo.gif", "D/q\"uo.gif"},
        {"\"clip.gif", "clip.gif", "clip.gif"},
        {"clip.gif\"", "clip.gif", "clip.gif"},
        {"\"\"clip.gif\"\"", "\"clip.gif\"", "\"clip.gif\""},
        {"\"", "", ""},
        {" clip.gif", " clip.gif", "clip.gif"},
        {" \"clip.gif\" ", " \"clip.gif\" ", "clip.gif"},
        {"\" clip.gif \"", " clip.gif ", " clip.gif "},
        {"   ", "   ", ""},
        // Names that files have exactly.
        {"\"quoted.gif\"", "\"quoted.gif\"", "\"quoted.gif\""},
        {" lead.gif", " lead.gif", " lead.gif"},
        {"trail.gif ", "trail.gif ", "trail.gif "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(shell::UnquotedUnlessExisting(c.name), c.firstStart);
        EXPECT_EQ(shell::TrimmedAndUnquotedUnlessExisting(c.name), c.laterStart);
    }
    QDir::setCurrent(workingFolder);
}

// expectCleared means the globals end reset, so the arguments are used up; otherwise they must
// stay unchanged.
struct OpenCase {
    const char* name;
    QString path;
    bool converting;
    bool enabled;
    QString expectedOpen;  // empty: nothing opened
    bool expectMessage;
    bool expectCleared;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenCommandFileTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenCommandFileTest, OpensOrExplainsAndClearsTheArguments) {
    quarvo_test::EnsureApplication();
    const OpenCase& c = GetParam();
    shell::SupportedExtensions = "|gif|";
    shell::CommandArgs = QStringList{c.path};
    shell::CommandArgCount = 1;
    shell::CommandExePath = "/opt/plumrose/Plumrose";
    FakeMainWindow window;
    window.converting = c.converting;
    window.window.setEnabled(c.enabled);
    shell_test::RecordingMessages messages;
    shell_test::ScopedMessages scoped(messages);

    shell::OpenCommandFile(window, c.path);

    EXPECT_EQ(window.opened,
              c.expectedOpen.isEmpty() ? QStringList() : QStringList{c.expectedOpen});
    if (c.expectMessage) {
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text, kCannotOpenText);
        EXPECT_EQ(messages.messages[0].style, 48);
        EXPECT_EQ(messages.messages[0].title, "Can not open file");
    } else {
        EXPECT_TRUE(messages.messages.isEmpty());
    }
    if (c.expectCleared) {
        EXPECT_EQ(shell::CommandArgCount, 0);
        EXPECT_TRUE(shell::CommandArgs.isEmpty());
        EXPECT_TRUE(shell::CommandExePath.isEmpty());
    } else {
        EXPECT_EQ(shell::CommandArgCount, 1);
        EXPECT_EQ(shell::CommandArgs, QStringList{c.path});
        EXPECT_EQ(shell::CommandExePath, "/opt/plumrose/Plumrose");
    }
}

// Files with a listed extension open, whatever their case or quotes; others show the message and
// still clear the arguments; while converting or disabled nothing opens and the arguments are
// kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenCommandFileTest,
    ::testing::Values(OpenCase{"CapitalGif", "/home/u/My Anim.GIF", false, true,
                               "/home/u/My Anim.GIF", false, true},
                      OpenCase{"QuotedName", "/home/u/\"own.gif\"", false, true,
                               "/home/u/\"own.gif\"", false, true},
                      OpenCase{"Png", "/home/u/still.png", false, true, "", true, true},
                      OpenCase{"NoExtension", "/home/u/v1.5/anim", false, true, "", true, true},
                      OpenCase{"WhileConverting", "/home/u/anim.gif", true, true, "", false, false},
                      OpenCase{"WhileDisabled", "/home/u/anim.gif", false, false, "", false,
                               false}),
    [](const ::testing::TestParamInfo<OpenCase>& param) { return param.param.name; });

// Changing a window flag hides a shown widget in Qt, so the last check shows that the window is
// still visible after staying on top is dropped; a null window gives 0.
TEST(SetTopMost, RaisesAndGivesUpStayingOnTop) {
    quarvo_test::EnsureApplication();
    EXPECT_EQ(shell::SetTopMost(nullptr, true), 0);
    QWidget window;
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.show();
    EXPECT_EQ(shell::SetTopMost(&window, true), 1);
    EXPECT_EQ(shell::SetTopMost(&window, false), 0);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
