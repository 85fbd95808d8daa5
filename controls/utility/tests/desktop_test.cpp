// SetToDesktop through the dispatch interface, with the desktop's tools replaced by a fake
// program on PATH that records its arguments.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "comlite/utf.hpp"
#include "scoped_env.hpp"
#include "utility_dispatch.hpp"

namespace utility_testing {
namespace {

namespace fs = std::filesystem;

using quarvo_test::ScopedEnv;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

class SetToDesktop : public UtilityControl {
  protected:
    // Each test gets its own folder named after the test. In it, four fake tools each append
    // "name|arg|...|" plus a newline to FAKE_TOOL_LOG, then exit with FAKE_TOOL_EXIT, which
    // defaults to 0.
    void SetUp() override {
        UtilityControl::SetUp();
        const char* tmp = std::getenv("QUARVO_TEST_TMPDIR");
        root = fs::path(tmp != nullptr ? tmp : "/tmp") /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(root / "bin");
        for (const char* tool :
             {"gsettings", "plasma-apply-wallpaperimage", "xfconf-query", "gdbus"}) {
            const fs::path script = root / "bin" / tool;
            writeFile(script,
                      "#!/bin/sh\n"
                      "printf '%s|' \"$(basename \"$0\")\" \"$@\" >> \"$FAKE_TOOL_LOG\"\n"
                      "echo >> \"$FAKE_TOOL_LOG\"\n"
                      "exit \"${FAKE_TOOL_EXIT:-0}\"\n");
            // Owner read, write and execute permission lets the scripts run when found on PATH.
            fs::permissions(script, fs::perms::owner_all);
        }
        // The space in the file name checks that the source path is not split into words.
        picture = root / "my picture.png";
        static constexpr char kBytes[] = "\x89PNG fake picture bytes\0\1\2";
        // Subtracting 1 drops the literal's terminator, while the NUL inside the bytes is kept, so
        // the copy must be byte-exact.
        writeFile(picture, std::string(kBytes, sizeof kBytes - 1));
    }

    // The path goes in as UTF-16 text, and the flag starts at 7 so that an unwritten result is
    // caught.
    VARIANT_BOOL setToDesktop(const std::string& path) {
        BSTR text = SysAllocString(com::utf8ToUtf16(path).c_str());
        VARIANT_BOOL success = 7;
        EXPECT_EQ(call(DISPID_SetToDesktop, {utility_testing::bstrArg(text), boolRef(&success)}),
                  S_OK);
        SysFreeString(text);
        return success;
    }

    fs::path wallpaperFolder() const {
        // This matches the folder that privateWallpaperFolder uses, because Session sets
        // XDG_DATA_HOME to root/data.
        return root / "data" / "Corvalent" / "Tessaly" / "Wallpaper";
    }

    std::vector<fs::path> copies() const {
        std::vector<fs::path> found;
        std::error_code error;
        // The error_code overload makes a missing folder give an empty list instead of throwing.
        for (const auto& entry : fs::directory_iterator(wallpaperFolder(), error)) {
            found.push_back(entry.path());
        }
        return found;
    }

    std::string log() const { return readFile(root / "log"); }

    fs::path root;
    fs::path picture;
};

// The environment of one test: fake tools first on PATH, a private data folder, a desktop.
struct Session {
    // The fake tools are placed ahead of the real PATH, so they are found first.
    Session(const fs::path& root, const std::string& desktop)
        : path("PATH", (root / "bin").string() + ":" + std::getenv("PATH")),
          dataHome("XDG_DATA_HOME", (root / "data").string()),
          logFile("FAKE_TOOL_LOG", (root / "log").string()),
          currentDesktop("XDG_CURRENT_DESKTOP", desktop) {}
    ScopedEnv path;
    ScopedEnv dataHome;
    ScopedEnv logFile;
    ScopedEnv currentDesktop;
};

// "ubuntu:GNOME" resolves to Gnome because the first known name wins. Both the light and dark
// picture keys must get the copy's file URI, and the folder and its parent must be mode 0700.
TEST_F(SetToDesktop, GnomeGetsAPrivateCopyByUri) {
    Session session(root, "ubuntu:GNOME");
    ASSERT_EQ(setToDesktop(picture.string()), VARIANT_TRUE);

    const std::vector<fs::path> made = copies();
    ASSERT_EQ(made.size(), 1u);
    const fs::path copy = made.front();
    EXPECT_EQ(readFile(copy), readFile(picture));
    EXPECT_EQ(copy.extension(), ".png");
    struct stat info {};
    ASSERT_EQ(stat(wallpaperFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(wallpaperFolder().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string uri = "file://" + copy.string();
    EXPECT_EQ(log(), "gsettings|set|org.gnome.desktop.background|picture-uri|" + uri + "|\n" +
                         "gsettings|set|org.gnome.desktop.background|picture-uri-dark|" + uri +
                         "|\n");
}

// After a second call, only one copy is left because older copies are removed. KDE receives the
// plain path, not a URI.
TEST_F(SetToDesktop, KdeGetsThePathAndOlderCopiesGo) {
    Session session(root, "KDE");
    ASSERT_EQ(setToDesktop(picture.string()), VARIANT_TRUE);
    ASSERT_EQ(setToDesktop(picture.string()), VARIANT_TRUE);
    const std::vector<fs::path> made = copies();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(log().find("plasma-apply-wallpaperimage|" + made.front().string() + "|\n"),
              std::string::npos);
}

// A desktop list with no known name goes to the portal through gdbus, with an empty first argument
// and the quoted file URI.
TEST_F(SetToDesktop, OtherDesktopsAreAskedThroughThePortal) {
    Session session(root, "sway:wlroots");
    ASSERT_EQ(setToDesktop(picture.string()), VARIANT_TRUE);
    const std::vector<fs::path> made = copies();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(log().find("|org.freedesktop.portal.Wallpaper.SetWallpaperURI|''|'file://" +
                         made.front().string() + "'|"),
              std::string::npos);
}

// Neither "" nor ":" names a desktop. No tool runs and no data folder is made, so the desktop is
// checked before any copy.
TEST_F(SetToDesktop, NoDesktopSessionDoesNothing) {
    for (const char* desktop : {"", ":"}) {
        Session session(root, desktop);
        EXPECT_EQ(setToDesktop(picture.string()), VARIANT_FALSE) << desktop;
    }
    EXPECT_FALSE(fs::exists(root / "log"));
    EXPECT_FALSE(fs::exists(root / "data"));
}

TEST_F(SetToDesktop, RefusedPictureLeavesNoCopy) {
    Session session(root, "GNOME");
    // The fake tool exits with 1, so the desktop refuses the picture and the new copy is removed.
    ScopedEnv failing("FAKE_TOOL_EXIT", "1");
    EXPECT_EQ(setToDesktop(picture.string()), VARIANT_FALSE);
    EXPECT_TRUE(copies().empty());
}

// An empty path, a missing file, a folder, a device and an over-long path each fail before any
// tool is run.
TEST_F(SetToDesktop, UnreadablePathsRunNoTool) {
    Session session(root, "GNOME");
    const std::string cases[] = {
        "",
        (root / "missing.png").string(),
        root.string(),                 // a folder
        "/dev/null",                   // not a regular file
        "/" + std::string(4095, 'a'),  // longer than 4095 bytes
    };
    for (const std::string& path : cases) {
        EXPECT_EQ(setToDesktop(path), VARIANT_FALSE) << path.substr(0, 60);
    }
    EXPECT_FALSE(fs::exists(root / "log"));
}

TEST_F(SetToDesktop, MissingToolFails) {
    Session session(root, "GNOME");
    // PATH points to a folder that does not exist, so the tool cannot be started, which counts as
    // failure and removes the copy.
    ScopedEnv onlyEmptyPath("PATH", (root / "nothing").string());
    EXPECT_EQ(setToDesktop(picture.string()), VARIANT_FALSE);
    EXPECT_TRUE(copies().empty());
}

}  // namespace
}  // namespace utility_testing
