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
#include <unistd.h>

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

    static uid_t OwnerOf(const QString& path) {
        struct stat info {};
        lstat(QFile::encodeName(path).constData(), &info);
        return info.st_uid;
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
    // A folder that is not there is not named either; the others are set all the same.
    EXPECT_EQ(shell::Folders().AppDataFolder, "");
    EXPECT_EQ(shell::Folders().TempFolder, "");
    EXPECT_EQ(shell::Folders().ReportsFile, "");
    EXPECT_EQ(shell::Folders().SkinFolder, "/opt/plumrose/Skin/");
    EXPECT_EQ(shell::Folders().OutputFolder, home_ + "/Docs/");
}

// A relative XDG_DATA_HOME is invalid: the data folder goes below ~/.local/share, and nothing
// is made from the relative path, at the root of the file system or in the working folder.
TEST_F(FoldersTest, RelativeDataHomeIsIgnored) {
    const QString top = QStringLiteral("plumrose-relative-%1").arg(getpid());
    qputenv("XDG_DATA_HOME", (top + "/data").toUtf8());
    const bool ready = shell::InitFolders("/opt/plumrose");
    const bool madeAtRoot = QFileInfo::exists("/" + top);
    const bool madeHere = QFileInfo::exists(top);
    QDir("/" + top).removeRecursively();
    QDir(top).removeRecursively();

    EXPECT_TRUE(ready);
    EXPECT_FALSE(madeAtRoot);
    EXPECT_FALSE(madeHere);
    EXPECT_EQ(shell::GetSpecialFolder(shell::kFolderAppData), home_ + "/.local/share/");
    EXPECT_EQ(shell::Folders().AppDataFolder, home_ + "/.local/share/Corvalent/Tessaly/");
    EXPECT_EQ(ModeOf(shell::Folders().TempFolder), 0700);
    EXPECT_TRUE(messages_.messages.isEmpty());
}

// A user folder comes from an absolute or "$HOME/" entry of user-dirs.dirs in the
// configuration folder. A relative entry, or a relative XDG_CONFIG_HOME, is not used even
// where it would name a folder from the working folder: the default below home counts.
TEST_F(FoldersTest, UserFoldersTakeNoRelativeEntryOrConfigurationFolder) {
    for (const char* folder : {"Docs", "Documents", "Papers", "config/Docs", ".config"}) {
        ASSERT_TRUE(QDir(home_).mkpath(folder));
    }
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home_));
    QFile homeConfig(home_ + "/.config/user-dirs.dirs");
    ASSERT_TRUE(homeConfig.open(QIODevice::WriteOnly));
    homeConfig.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    homeConfig.close();

    struct Case {
        const char* configHome;
        QByteArray entries;
        QString expected;
    } const cases[] = {
        {"config", "", home_ + "/Papers/"},  // read from ~/.config, not ./config
        {nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", home_ + "/Docs/"},
        {nullptr, "XDG_DOCUMENTS_DIR=\"" + home_.toUtf8() + "/Docs\"\n", home_ + "/Docs/"},
        {nullptr, "XDG_DOCUMENTS_DIR=\"$HOME\"\n", home_ + "/"},
        {nullptr, "XDG_DOCUMENTS_DIR=\"Docs\"\n", home_ + "/Documents/"},
        {nullptr, "XDG_DOCUMENTS_DIR=\"./Docs\"\n", home_ + "/Documents/"},
        {nullptr, "XDG_DOCUMENTS_DIR=\"\"\n", home_ + "/Documents/"},
        {nullptr, "XDG_VIDEOS_DIR=\"$HOME/Docs\"\n", home_ + "/Documents/"},
        {nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DOCUMENTS_DIR=\"Papers\"\n",
         home_ + "/Docs/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries.toStdString());
        const QString configHome = c.configHome ? QString(c.configHome) : home_ + "/config";
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        QFile file(home_ + "/config/user-dirs.dirs");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.configHome ? "XDG_DOCUMENTS_DIR=\"$HOME/config/Docs\"\n" : c.entries);
        file.close();
        EXPECT_EQ(shell::GetSpecialFolder(shell::kFolderPersonal), c.expected);
    }
    QDir::setCurrent(workingFolder);
}

// Without entries each user folder is its usual name in the home folder.
TEST_F(FoldersTest, UserFoldersWithoutEntriesAreTheUsualFoldersInHome) {
    QFile::remove(home_ + "/config/user-dirs.dirs");
    for (const char* folder : {"Videos", "Documents", "Desktop"}) {
        ASSERT_TRUE(QDir(home_).mkpath(folder));
    }
    EXPECT_EQ(shell::GetSpecialFolder(shell::kFolderMyVideo), home_ + "/Videos/");
    EXPECT_EQ(shell::GetSpecialFolder(shell::kFolderPersonal), home_ + "/Documents/");
    EXPECT_EQ(shell::GetSpecialFolder(shell::kFolderDesktop), home_ + "/Desktop/");
}

// Every folder the program uses below the data home is made private; the data home itself is
// the user's own business and keeps its mode.
TEST_F(FoldersTest, ExistingFoldersOpenToOthersAreMadePrivate) {
    const QString data = home_ + "/data";
    const QString temp = data + "/Corvalent/Tessaly/Temp";
    ASSERT_TRUE(QDir().mkpath(temp));
    for (const QString& folder : {data, data + "/Corvalent", data + "/Corvalent/Tessaly", temp}) {
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
    }
    ASSERT_TRUE(shell::InitFolders("/opt/plumrose"));
    EXPECT_EQ(ModeOf(data + "/Corvalent"), 0700);
    EXPECT_EQ(ModeOf(shell::Folders().AppDataFolder), 0700);
    EXPECT_EQ(ModeOf(shell::Folders().TempFolder), 0700);
    EXPECT_EQ(ModeOf(data), 0777);
    EXPECT_TRUE(messages_.messages.isEmpty());
}

// A folder of the chain below the data home (Corvalent, Tessaly, Temp) that is a link, or that
// another user owns, is left as it is and not used: nothing is made in it, the user is told,
// and the program has no temporary folder to write frames to.
TEST_F(FoldersTest, LinkedOrForeignFoldersAreNotUsed) {
    enum Plant { kLink, kForeign };
    struct Case {
        const char* folder;  // below the data home
        Plant plant;
        const char* refusal;
    } const cases[] = {
        {"Corvalent", kLink, "is a symbolic link; it is not used."},
        {"Corvalent/Tessaly", kLink, "is a symbolic link; it is not used."},
        {"Corvalent/Tessaly/Temp", kLink, "is a symbolic link; it is not used."},
        {"Corvalent", kForeign, "belongs to another user; it is not used."},
        {"Corvalent/Tessaly", kForeign, "belongs to another user; it is not used."},
        {"Corvalent/Tessaly/Temp", kForeign, "belongs to another user; it is not used."},
    };
    constexpr uid_t kNobody = 65534;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.plant == kLink ? " link" : " foreign"));
        const QString data = home_ + "/data" + QString::number(++number);
        qputenv("XDG_DATA_HOME", data.toUtf8());
        const QString planted = data + "/" + c.folder;
        // A folder of someone else's, open to all, holding a file named like a frame.
        const QString elsewhere = home_ + "/elsewhere" + QString::number(number);
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0777), 0);
        QFile frame(elsewhere + "/1.bmp");
        ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
        frame.close();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(planted).path()));
        QString target = planted;
        if (c.plant == kLink) {
            ASSERT_TRUE(QFile::link(elsewhere, planted));
            target = elsewhere;
        } else {
            ASSERT_TRUE(QDir().rename(elsewhere, planted));
            ASSERT_EQ(chmod(QFile::encodeName(planted).constData(), 0777), 0);
            if (chown(QFile::encodeName(planted).constData(), kNobody, kNobody) != 0) {
                GTEST_SKIP() << "giving a folder to another user needs root";
            }
        }
        messages_.messages.clear();
        shell::Folders() = {};

        EXPECT_FALSE(shell::InitFolders("/opt/plumrose"));
        ASSERT_EQ(messages_.messages.size(), 1);
        EXPECT_EQ(messages_.messages[0].title, "Folders");
        EXPECT_EQ(messages_.messages[0].style, shell::kStyleExclamation);
        EXPECT_EQ(messages_.messages[0].text, "The folder " + planted + "/ " + c.refusal);
        const bool tempRefused = QString(c.folder).endsWith("Temp");
        EXPECT_EQ(shell::Folders().AppDataFolder,
                  tempRefused ? data + "/Corvalent/Tessaly/" : QString());
        EXPECT_EQ(shell::Folders().TempFolder, "");
        EXPECT_EQ(shell::Folders().PresetFolder, "/opt/plumrose/Preset/");
        // Untouched: no mode change, no new owner, nothing made in it, its file kept.
        EXPECT_EQ(ModeOf(target), 0777);
        EXPECT_EQ(OwnerOf(target), c.plant == kLink ? geteuid() : kNobody);
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"1.bmp"});
    }
}

}  // namespace
