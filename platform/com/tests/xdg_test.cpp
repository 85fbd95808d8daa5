#include "comlite/xdg.hpp"

#include "scoped_env.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using quarvo_test::ScopedEnv;

// The base directory rules take an XDG variable only as an absolute path; anything else is
// as good as unset, and the folder's default below the home folder is used instead.
TEST(XdgBaseFolder, TakesOnlyAnAbsoluteValueElseTheDefaultBelowHome) {
    const ScopedEnv home("HOME", "/home/someone");
    struct Case {
        const char* variable;
        std::optional<std::string> value;  // nullopt: unset
        const char* defaultBelowHome;
        fs::path expected;
    } const cases[] = {
        {"XDG_DATA_HOME", "/srv/data", ".local/share", "/srv/data"},
        {"XDG_DATA_HOME", "/", ".local/share", "/"},
        {"XDG_DATA_HOME", "rel/data", ".local/share", "/home/someone/.local/share"},
        {"XDG_DATA_HOME", "./data", ".local/share", "/home/someone/.local/share"},
        {"XDG_DATA_HOME", "~/data", ".local/share", "/home/someone/.local/share"},
        {"XDG_DATA_HOME", " /srv/data", ".local/share", "/home/someone/.local/share"},
        {"XDG_CONFIG_HOME", "/etc/someone", ".config", "/etc/someone"},
        {"XDG_CONFIG_HOME", "config", ".config", "/home/someone/.config"},
        {"XDG_CONFIG_HOME", "", ".config", "/home/someone/.config"},
        {"XDG_CONFIG_HOME", std::nullopt, ".config", "/home/someone/.config"},
        // The runtime folder has no default: ignored, it is not known at all.
        {"XDG_RUNTIME_DIR", "/run/user/1000", "", "/run/user/1000"},
        {"XDG_RUNTIME_DIR", "run/user/1000", "", ""},
        {"XDG_RUNTIME_DIR", "", "", ""},
        {"XDG_RUNTIME_DIR", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value.value_or("(unset)"));
        const ScopedEnv variable(c.variable, c.value);
        EXPECT_EQ(com::xdg::baseFolder(c.variable, c.defaultBelowHome), c.expected);
    }
}

// A HOME that is not an absolute path gives way to the password database's home folder.
TEST(XdgBaseFolder, ARelativeHomeGivesWayToThePasswordDatabase) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->pw_dir[0], '/');
    const ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    for (const char* home : {"home/someone", ""}) {
        const ScopedEnv relative("HOME", std::string(home));
        EXPECT_EQ(com::xdg::homeFolder(), fs::path(user->pw_dir)) << home;
        EXPECT_EQ(com::xdg::baseFolder("XDG_CONFIG_HOME", ".config"),
                  fs::path(user->pw_dir) / ".config")
            << home;
    }
}

}  // namespace
