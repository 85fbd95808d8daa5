// The desktop tools and their argument vectors, with a runner that records instead of
// starting anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wallpaper.hpp"

namespace quarvo::utility {
namespace {

using Command = std::vector<std::string>;

// Records each argument vector instead of running it. The returned runner captures this, so the
// recorder must outlive every use of it.
struct RecordingRunner {
    std::vector<Command> commands;
    std::string listing;  // what a listing command prints
    int failAt = -1;      // index of the command that fails

    ToolRunner runner() {
        return [this](const Command& argv) {
            commands.push_back(argv);
            // Every command starts and exits 0, except the failAt-th one (zero-based), which exits
            // 1.
            ToolResult result{true, 0, {}};
            if (static_cast<int>(commands.size()) - 1 == failAt) {
                result.exitCode = 1;
            }
            // Only a command whose fourth argument is -l, the xfconf-query listing, gets the
            // listing text as output.
            if (argv.size() > 3 && argv[3] == "-l") {
                result.output = listing;
            }
            return result;
        };
    }
};

// Colon-separated names are tried in order and the first known one wins, so Hyprland is skipped in
// favour of KDE. Names compare without case and Unity counts as GNOME. An empty value or a lone
// colon gives None, and any other unknown name, GNOMEX included, falls back to the portal.
TEST(DetectDesktop, FirstKnownNameOfTheListWins) {
    const std::pair<const char*, Desktop> cases[] = {
        {"GNOME", Desktop::Gnome},
        {"ubuntu:GNOME", Desktop::Gnome},
        {"Budgie:GNOME", Desktop::Gnome},
        {"Unity", Desktop::Gnome},
        {"X-Cinnamon", Desktop::Cinnamon},
        {"MATE", Desktop::Mate},
        {"KDE", Desktop::Kde},
        {"kde", Desktop::Kde},
        {"XFCE", Desktop::Xfce},
        {"Hyprland:KDE", Desktop::Kde},
        {"", Desktop::None},
        {":", Desktop::None},
        {"sway", Desktop::Portal},
        {"GNOMEX", Desktop::Portal},
    };
    for (auto [value, desktop] : cases) {
        EXPECT_EQ(detectDesktop(value), desktop) << value;
    }
}

// Letters, digits, / and -_.~ pass through unchanged. Every other byte, including each byte of a
// UTF-8 sequence, becomes % followed by two upper-case hex digits.
TEST(FileUri, EncodesEveryByteOutsideThePathAlphabet) {
    EXPECT_EQ(fileUri("/home/a/pic-1_x.~png"), "file:///home/a/pic-1_x.~png");
    EXPECT_EQ(fileUri("/a b/100%/#?;'\"$"), "file:///a%20b/100%25/%23%3F%3B%27%22%24");
    EXPECT_EQ(fileUri("/\xC3\xA9"), "file:///%C3%A9");
}

// GNOME and Cinnamon get the file URI, while MATE and KDE get the plain path. The portal gets the
// URI in single quotes for gdbus, and None runs nothing and reports failure.
TEST(ApplyWallpaper, EachDesktopGetsItsToolsArguments) {
    const std::string picture = "/data/wall paper.png";
    const std::string uri = "file:///data/wall%20paper.png";
    struct Case {
        Desktop desktop;
        std::vector<Command> expected;
    };
    const Case cases[] = {
        {Desktop::Gnome,
         {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri},
          {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri}}},
        {Desktop::Cinnamon,
         {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", uri}}},
        {Desktop::Mate, {{"gsettings", "set", "org.mate.background", "picture-filename", picture}}},
        {Desktop::Kde, {{"plasma-apply-wallpaperimage", picture}}},
        {Desktop::Portal,
         {{"gdbus", "call", "--session", "--timeout", "10", "--dest",
           "org.freedesktop.portal.Desktop", "--object-path", "/org/freedesktop/portal/desktop",
           "--method", "org.freedesktop.portal.Wallpaper.SetWallpaperURI", "''", "'" + uri + "'",
           "{'show-preview': <false>, 'set-on': <'background'>}"}}},
        {Desktop::None, {}},
    };
    for (const Case& c : cases) {
        RecordingRunner recorder;
        EXPECT_EQ(applyWallpaper(c.desktop, picture, recorder.runner()),
                  c.desktop != Desktop::None);
        EXPECT_EQ(recorder.commands, c.expected);
    }
}

// Only the first GNOME command decides the result. A failing dark-key command still succeeds,
// while a failing first command fails and stops the sequence after one command.
TEST(ApplyWallpaper, GnomeWithoutTheDarkKeyStillSucceeds) {
    RecordingRunner recorder;
    recorder.failAt = 1;
    EXPECT_TRUE(applyWallpaper(Desktop::Gnome, "/p.png", recorder.runner()));
    // Assigning {} clears the recorded commands; the next runner() call captures the same object
    // again.
    recorder = {};
    recorder.failAt = 0;
    EXPECT_FALSE(applyWallpaper(Desktop::Gnome, "/p.png", recorder.runner()));
    EXPECT_EQ(recorder.commands.size(), 1u);
}

// Only listed properties ending in last-image are set, in listing order, each to the plain path;
// the other properties are skipped.
TEST(ApplyWallpaper, XfceSetsEveryListedLastImage) {
    RecordingRunner recorder;
    recorder.listing =
        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
        "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
        "/backdrop/screen0/monitoreDP-1/workspace1/last-image\n"
        "/desktop-icons/style\n";
    EXPECT_TRUE(applyWallpaper(Desktop::Xfce, "/p.png", recorder.runner()));
    const std::vector<Command> expected = {
        {"xfconf-query", "-c", "xfce4-desktop", "-l"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p",
         "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "-s", "/p.png"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p",
         "/backdrop/screen0/monitoreDP-1/workspace1/last-image", "-s", "/p.png"},
    };
    EXPECT_EQ(recorder.commands, expected);
}

// An empty listing makes one new string property for monitor0/workspace0 (-n -t string).
TEST(ApplyWallpaper, XfceWithoutPropertiesCreatesTheFirstMonitors) {
    RecordingRunner recorder;
    EXPECT_TRUE(applyWallpaper(Desktop::Xfce, "/p.png", recorder.runner()));
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[1], (Command{"xfconf-query", "-c", "xfce4-desktop", "-p",
                                             "/backdrop/screen0/monitor0/workspace0/last-image",
                                             "-n", "-t", "string", "-s", "/p.png"}));
    recorder = {};
    recorder.failAt = 0;  // the listing fails: nothing is set
    EXPECT_FALSE(applyWallpaper(Desktop::Xfce, "/p.png", recorder.runner()));
    EXPECT_EQ(recorder.commands.size(), 1u);
}

TEST(RunTool, ReportsExitStatusAndOutput) {
    // Arguments go straight to the program, not through a shell, so "$HOME;" arrives literally. A
    // missing program or an empty vector reports not started.
    const ToolResult echoed = runTool({"printf", "%s-%s", "a b", "$HOME;"});
    EXPECT_TRUE(echoed.succeeded());
    EXPECT_EQ(echoed.output, "a b-$HOME;");  // arguments reach the tool unchanged
    EXPECT_EQ(runTool({"false"}).exitCode, 1);
    EXPECT_FALSE(runTool({"no-such-tool-anywhere"}).started);
    EXPECT_FALSE(runTool({}).started);
}

}  // namespace
}  // namespace quarvo::utility
