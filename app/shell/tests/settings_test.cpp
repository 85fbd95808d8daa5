/*
 * Checks the string helpers over HKEY_CURRENT_USER: a written value reads back whole, a value
 * stored without a terminating NUL still reads whole, an absent key or value reads as an empty
 * string rather than the given default, and WriteSetting stores under the settings key of the
 * loaded app constants.
 */
#include "shell/Settings.hpp"
#include "shell/ProductConstants.hpp"

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("Software\\Corvalent\\Tessaly");

TEST(Settings, ValueReadsBackWholeWithTrailingSeparator) {
    const QString folder = QStringLiteral("/home/ann/Vidéos/out/");
    EXPECT_TRUE(shell::RegWriteString(HKEY_CURRENT_USER, kKey, "OutputPath", folder));
    EXPECT_EQ(shell::RegReadString(HKEY_CURRENT_USER, kKey, "OutputPath", "ignored"), folder);
}

TEST(Settings, ValueWithoutTerminatingNulReadsWhole) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Corvalent\\Tessaly", &key),
              ERROR_SUCCESS);
    // Four bytes and no NUL, stored with length 4, so the reader must go by the stored length
    // rather than a terminator.
    const char text[] = {'/', 't', 'm', 'p'};
    RegSetValueExA(key, "InputPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 4);
    RegCloseKey(key);
    EXPECT_EQ(shell::RegReadString(HKEY_CURRENT_USER, kKey, "InputPath"), "/tmp");
}

TEST(Settings, MissingKeyOrValueReadsEmpty) {
    EXPECT_EQ(shell::RegReadString(HKEY_CURRENT_USER, "Software\\Nobody", "InputPath", "x"), "");
    EXPECT_EQ(shell::RegReadString(HKEY_CURRENT_USER, kKey, "NoSuchValue", "x"), "");
}

TEST(Settings, SettingsLiveUnderTheProductKey) {
    shell::LoadAppConstants();
    EXPECT_EQ(shell::AppConstants().SettingsKey, kKey);
    EXPECT_EQ(shell::AppConstants().AppName, "Plumrose");
    EXPECT_EQ(shell::AppConstants().Version, "1.0");
    shell::WriteSetting("InputPath", "/srv/gifs/");
    EXPECT_EQ(shell::RegReadString(HKEY_CURRENT_USER, kKey, "InputPath"), "/srv/gifs/");
}

}  // namespace
