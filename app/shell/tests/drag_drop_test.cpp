/*
 * Tests for drop handling. A temporary tree holds supported and unsupported files and a link back
 * to its own root, and only gif is supported. The tests check the recursive search order and its
 * file limit, and which file a mixed drop opens and which names it reports. They also check how
 * the window is disabled and re-enabled around the scan, that drops are refused during a
 * conversion or while the window is disabled, and the wait form's labels. The fixture points
 * DropLists at two of its own list widgets and records opens, window changes and reports through
 * the fakes.
 */
#include "shell/CommandLine.hpp"
#include "shell/DragDrop.hpp"
#include "shell/frmWaitDragDrop.hpp"

#include "lifecycle_fakes.hpp"
#include "qt_application.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using lifecycle_test::FakeMainWindow;
using lifecycle_test::RecordingReports;

// root/  A.GIF b.gif noext notes.txt  sub1/{c.gif d.png deeper/e.gif}  sub2/f.gif
//        loop -> root (a link back up the tree)
class DragDropTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        // Only gif counts as supported, so png, txt and a name without an extension all end up in
        // the failure report.
        shell::SupportedExtensions = "|gif|";
        root_ = dir_.path() + "/drop";
        for (const char* file : {"A.GIF", "b.gif", "noext", "notes.txt", "sub1/c.gif", "sub1/d.png",
                                 "sub1/deeper/e.gif", "sub2/f.gif"}) {
            Touch(root_ + "/" + file);
        }
        // The link points back at root. The search test's counts of eight files and three folders
        // show it is neither descended into nor counted.
        ASSERT_TRUE(QFile::link(root_, root_ + "/loop"));
        // DropLists holds pointers to widgets owned by the fixture; the drop test expects both
        // lists to be empty once handling ends.
        lists_.List_DragDrop = &dragDrop_;
        lists_.List_DragTotalFile = &totalFile_;
    }

    static void Touch(const QString& path) {
        // Parent folders are made first so nested names such as sub1/deeper/e.gif can be created
        // as empty files.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    static QList<QUrl> Urls(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        return urls;
    }

    static QStringList ReportedNames(const lifecycle_test::ShownReport& report) {
        QStringList names;
        for (const shell::ReportRow& row : report.rows) {
            // Every row of a report must carry the unsupported-format reason; names are collected
            // in report order so the order itself is checked.
            EXPECT_EQ(row.reason, "File format not supported!");
            names << row.fileName;
        }
        return names;
    }

    QTemporaryDir dir_;
    QString root_;
    QListWidget dragDrop_;
    QListWidget totalFile_;
    shell::DropLists lists_;
    FakeMainWindow window_;
    RecordingReports reports_;
};

TEST_F(DragDropTest, FolderFilesComeBeforeSubfoldersAndLinksAreNotFollowed) {
    QStringList found;
    int files = 0;
    int folders = 0;
    QString folder = root_;
    // Both -1 limits mean no limit here. The folder is taken by reference and comes back with a
    // trailing separator added, as the next check shows.
    shell::FindFilesRecursive(folder, "*.*", found, files, folders, -1, -1);
    EXPECT_EQ(folder, root_ + "/");
    const QStringList expected{
        "A.GIF",     "b.gif", "noext", "notes.txt", "sub1/c.gif", "sub1/d.png", "sub1/deeper/e.gif",
        "sub2/f.gif"};
    QStringList relative;
    for (const QString& path : found) {
        relative << QDir(root_).relativeFilePath(path);
    }
    // A folder's own files come before any of its subfolders, and sub1 is finished, including
    // sub1/deeper, before sub2.
    EXPECT_EQ(relative, expected);
    EXPECT_EQ(files, 8);
    // The three folders are sub1, sub1/deeper and sub2; the loop link adds none.
    EXPECT_EQ(folders, 3);

    // A file limit ends the search of the folder that reaches it.
    found.clear();
    files = folders = 0;
    folder = root_;
    // A file limit of 2 stops the search once two files are found, so only A.GIF and b.gif could
    // have been collected.
    shell::FindFilesRecursive(folder, "*.*", found, files, folders, 2, -1);
    EXPECT_EQ(found.size(), 2);
}

TEST_F(DragDropTest, OpensTheLastSupportedFileFoundAndReportsTheRest) {
    // A loose file outside the tree with an unsupported upper-case extension; the drop also names
    // a gif that does not exist.
    const QString loose = dir_.path() + "/loose.PNG";
    Touch(loose);
    // Looks at the window each time the scan lets events through.
    bool disabledWhileScanning = false;
    QString countShown;
    // A zero-interval timer only fires when the scan lets events through. It captures the wait
    // form's count and the window's enabled state once, the first time the form is visible.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "frmWaitDragDrop" && top->isVisible() &&
                countShown.isEmpty()) {
                disabledWhileScanning = !window_.window.isEnabled();
                countShown = top->findChild<QLabel*>("lbl_TotalFile")->text();
            }
        }
    });
    watcher.start(0);

    shell::HandleDroppedFiles(window_, Urls({root_, loose, dir_.path() + "/missing.gif"}), lists_);

    // Only the last supported file in search order opens: sub2/f.gif, after A.GIF, b.gif and
    // sub1/deeper/e.gif. The missing gif is neither opened nor reported.
    EXPECT_EQ(window_.opened, QStringList{root_ + "/sub2/f.gif"});
    ASSERT_EQ(reports_.reports.size(), 1);
    EXPECT_EQ(reports_.reports[0].title, "Failed");
    EXPECT_EQ(reports_.reports[0].message, "Failed to import files!");
    EXPECT_EQ(reports_.reports[0].owner, &window_.window);
    // The extensionless file is reported as "noext." with a trailing dot. The loose file comes
    // after the folder's unsupported files, following drop order.
    EXPECT_EQ(ReportedNames(reports_.reports[0]),
              QStringList({"noext.", "notes.txt", "d.png", "loose.PNG"}));
    EXPECT_TRUE(disabledWhileScanning);
    EXPECT_EQ(countShown, "Total File: 1");
    // The window is disabled exactly once and enabled exactly once. Hints and abort state are each
    // reset once, both lists are emptied, and the wait form no longer exists afterwards.
    EXPECT_EQ(window_.enabledChanges, QList<bool>({false, true}));
    EXPECT_TRUE(window_.window.isEnabled());
    EXPECT_EQ(window_.hintsClosed, 1);
    EXPECT_EQ(window_.abortsCleared, 1);
    EXPECT_EQ(dragDrop_.count(), 0);
    EXPECT_EQ(totalFile_.count(), 0);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_NE(top->objectName(), "frmWaitDragDrop");
    }
}

TEST_F(DragDropTest, OneGifOpensWithoutReport) {
    // A single supported file opens directly, and no report is shown.
    shell::HandleDroppedFiles(window_, Urls({root_ + "/A.GIF"}), lists_);
    EXPECT_EQ(window_.opened, QStringList{root_ + "/A.GIF"});
    EXPECT_TRUE(reports_.reports.isEmpty());
}

TEST_F(DragDropTest, FolderWithoutSupportedFilesOpensNothing) {
    // A folder with only unsupported files, one of them nested, opens nothing; both are reported
    // by bare file name without their folder.
    QDir(root_).mkpath("plain/inner");
    Touch(root_ + "/plain/a.txt");
    Touch(root_ + "/plain/inner/b.bmp");
    shell::HandleDroppedFiles(window_, Urls({root_ + "/plain"}), lists_);
    EXPECT_TRUE(window_.opened.isEmpty());
    ASSERT_EQ(reports_.reports.size(), 1);
    EXPECT_EQ(ReportedNames(reports_.reports[0]), QStringList({"a.txt", "b.bmp"}));
}

TEST_F(DragDropTest, DropsAreRefusedDuringAConversion) {
    // During a conversion the drop is refused, and a drop handed over anyway does nothing, not
    // even disabling the window.
    window_.converting = true;
    QMimeData data;
    data.setUrls(Urls({root_ + "/A.GIF"}));
    EXPECT_FALSE(shell::AcceptsDrop(window_, &data));
    shell::HandleDroppedFiles(window_, data.urls(), lists_);
    EXPECT_TRUE(window_.opened.isEmpty());
    EXPECT_TRUE(window_.enabledChanges.isEmpty());

    window_.converting = false;
    EXPECT_TRUE(shell::AcceptsDrop(window_, &data));
    // A disabled window also refuses drops, even when no conversion is running.
    window_.window.setEnabled(false);  // a report or another drop is open
    EXPECT_FALSE(shell::AcceptsDrop(window_, &data));
}

TEST(FrmWaitDragDrop, ShowsCountAndNameUnderTheirNames) {
    quarvo_test::EnsureApplication();
    shell::frmWaitDragDrop form;
    EXPECT_EQ(form.objectName(), "frmWaitDragDrop");
    EXPECT_EQ(form.windowTitle(), "Please wait...");
    auto* total = form.findChild<QLabel*>("lbl_TotalFile");
    auto* name = form.findChild<QLabel*>("lbl_FileName");
    ASSERT_NE(total, nullptr);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(form.findChild<QWidget*>("ProgressBar1"), nullptr);
    EXPECT_EQ(total->text(), "Total File: 0");
    form.setTotalFile(1234);
    EXPECT_EQ(total->text(), "Total File: 1234");
    // A 300-character name is shortened in the label, while the tooltip keeps it whole.
    const QString longName = QString(300, 'x') + ".gif";
    form.setFileName(longName);
    EXPECT_EQ(name->toolTip(), longName);
    EXPECT_LT(name->text().size(), longName.size());
}

}  // namespace
