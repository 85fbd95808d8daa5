#include "shell/Folders.hpp"
#include "shell/Messages.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/Settings.hpp"

#include "qt_application.hpp"
#include "shell_fakes.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// A home with its own XDG folders; Videos is created only when asked for.
class FoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        quarvo_test::EnsureApplication();
        shell::LoadAppConstants();
        home_ = dir_.path();
        qputenv("HOME", home_.toUtf8());
        qputenv("XDG_DATA_HOME", (home_ + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_ + "/config").toUtf8());
        QDir(home_).mkpath("config");
        QDir(home_).mkpath("Docs");
        WriteUserDirs();
        shell::SetMessagePresenter(&messages_);
        shell::Folders() = {};
        // Other tests of the same process may have stored folders.
        shell::WriteSetting("InputPath", "");
        shell::WriteSetting("OutputPath", "");
    }
    void TearDown() override { shell::SetMessagePresenter(nullptr); }

    void WriteUserDirs() {
        QFile file(home_ + "/config/user-dirs.dirs");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "XDG_VIDEOS_DIR=\"$HOME/Vids\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
            "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    }

    static int ModeOf(const QString& path) {
        struct stat info {};
        stat(QFile::encodeName(path).constData(), &info);
        return static_cast<int>(info.st_mode & 0777);
    }

    QTemporaryDir dir_;
    QString home_;
    shell_test::RecordingMessages messages_;
};

TEST_F(FoldersTest, SetsEveryFolderAndCreatesPrivateDataFolders) {
    ASSERT_TRUE(shell::InitFolders("/opt/plumrose"));
    const shell::AppFolders& f = shell::Folders();
    EXPECT_EQ(f.AppDataFolder, home_ + "/data/Corvalent/Tessaly/");
    EXPECT_EQ(f.TempFolder, home_ + "/data/Corvalent/Tessaly/Temp/");
    EXPECT_EQ(f.SkinFolder, "/opt/plumrose/Skin/");
    EXPECT_EQ(f.PresetFolder, "/opt/plumrose/Preset/");
    EXPECT_EQ(f.LibsFolder, "/opt/plumrose/Libs");
    EXPECT_EQ(f.ReportsFile, f.TempFolder + "analyzer-reports.tmp");
    EXPECT_EQ(ModeOf(f.AppDataFolder), 0700);
    EXPECT_EQ(ModeOf(f.TempFolder), 0700);
    EXPECT_TRUE(messages_.messages.isEmpty());
}

TEST_F(FoldersTest, RememberedFoldersFallBackToVideosThenDocuments) {
    // No Videos folder on disk: documents it is.
    ASSERT_TRUE(shell::InitFolders("/opt/plumrose"));
    EXPECT_EQ(shell::Folders().LastInputFolder, home_ + "/Docs/");
    QDir(home_).mkpath("Vids");
    ASSERT_TRUE(shell::InitFolders("/opt/plumrose"));
    EXPECT_EQ(shell::Folders().OutputFolder, home_ + "/Vids/");
}

TEST_F(FoldersTest, StoredFolderIsUsedTrimmed) {
    shell::WriteSetting("OutputPath", "  /srv/out/  ");
    ASSERT_TRUE(shell::InitFolders("/opt/plumrose"));
    EXPECT_EQ(shell::Folders().OutputFolder, "/srv/out/");
}

TEST_F(FoldersTest, UnresolvableSpecialFolderIsEmptyNotASeparator) {
    EXPECT_EQ(shell::GetSpecialFolder(shell::kFolderDesktop), "");  // Desk does not exist
    EXPECT_EQ(shell::GetSpecialFolder(12345), "");
}

TEST_F(FoldersTest, UnwritableDataFolderShowsFoldersMessageAndGoesOn) {
    QFile blocker(home_ + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    EXPECT_FALSE(shell::InitFolders("/opt/plumrose"));
    EXPECT_EQ(messages_.titles(), QStringList{"Folders"});
    EXPECT_EQ(shell::Folders().AppDataFolder, home_ + "/data/Corvalent/Tessaly/");
    EXPECT_EQ(shell::Folders().TempFolder, "");
}

}  // namespace
