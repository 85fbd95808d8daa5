/*
 * Turns a drop into an import in three steps that share the two lists in DropLists.
 * HandleDroppedFiles keeps the local paths in List_DragDrop. ProcessDroppedList expands folders
 * into their files while the window is disabled and a wait form counts them, then puts supported
 * files back in List_DragDrop and the rest in List_DragTotalFile. ImportDroppedFiles opens the
 * first supported file, reports the others as unsupported, and empties both lists.
 */
#include "shell/DragDrop.hpp"

#include "shell/CommandLine.hpp"
#include "shell/MainWindowPort.hpp"
#include "shell/ReportList.hpp"
#include "shell/frmWaitDragDrop.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>

namespace shell {

namespace {

constexpr QDir::SortFlags kListingOrder = QDir::Name | QDir::IgnoreCase;

// A limit of -1 means no limit. With a limit of 3, a count of 3 already counts as reached.
bool LimitReached(int count, int limit) {
    return limit != -1 && count >= limit;
}

QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->item(i)->text();
    }
    return entries;
}

// The window is disabled and the wait form shown for as long as the scan lives.
class ScanInProgress {
  public:
    explicit ScanInProgress(MainWindowPort& window)
        : window_(window), form_(new frmWaitDragDrop(window.widget())) {
        window_.setEnabled(false);
        form_->show();
    }
    ~ScanInProgress() {
        // The QPointer becomes null if the form was already deleted with its owner, and deleting
        // null does nothing.
        delete form_.data();
        window_.setEnabled(true);
    }
    ScanInProgress(const ScanInProgress&) = delete;
    ScanInProgress& operator=(const ScanInProgress&) = delete;

    frmWaitDragDrop* form() const { return form_.data(); }

  private:
    MainWindowPort& window_;
    QPointer<frmWaitDragDrop> form_;
};

}  // namespace

// Appends a slash to folder in place. Subfolders are counted first, before this folder's files are
// listed, and are searched only after those files; names come in case-insensitive order. Hidden
// files and folders are included.
void FindFilesRecursive(QString& folder, const QString& pattern, QStringList& list, int& fileCount,
                        int& folderCount, int fileLimit, int folderLimit,
                        frmWaitDragDrop* waitForm) {
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    const QDir dir(folder);
    QStringList subfolders;
    const auto folders =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, kListingOrder);
    for (const QFileInfo& entry : folders) {
        if (entry.isSymLink()) {
            continue;  // a link may lead back up the tree
        }
        subfolders << entry.fileName();
        ++folderCount;
        // When the folder limit is reached, this folder's files are never listed.
        if (LimitReached(folderCount, folderLimit)) {
            return;
        }
    }
    // "*.*" matches every name, with or without an extension.
    const QStringList filter{pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern};
    for (const QFileInfo& entry :
         dir.entryInfoList(filter, QDir::Files | QDir::Hidden, kListingOrder)) {
        ++fileCount;
        list << folder + entry.fileName();
        if (waitForm != nullptr) {
            waitForm->setTotalFile(fileCount);
            waitForm->setFileName(entry.fileName());
        }
        // Events are processed after each file so the wait form repaints during a long scan.
        QCoreApplication::processEvents();
        if (LimitReached(fileCount, fileLimit)) {
            return;
        }
    }
    for (const QString& subfolder : subfolders) {
        QString path = folder + subfolder + QLatin1Char('/');
        FindFilesRecursive(path, pattern, list, fileCount, folderCount, fileLimit, folderLimit,
                           waitForm);
    }
}

bool AcceptsDrop(const MainWindowPort& window, const QMimeData* data) {
    return data != nullptr && data->hasUrls() && window.isEnabled() && !window.isConverting();
}

void HandleDroppedFiles(MainWindowPort& window, const QList<QUrl>& urls, const DropLists& lists) {
    if (!window.isEnabled() || window.isConverting()) {
        return;
    }
    QStringList paths;
    for (const QUrl& url : urls) {
        // Only local files count; when none remain, the lists are left untouched.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (paths.isEmpty()) {
        return;
    }
    lists.List_DragDrop->clear();
    lists.List_DragDrop->addItems(paths);
    QCoreApplication::processEvents();
    ProcessDroppedList(window, lists);
}

void ProcessDroppedList(MainWindowPort& window, const DropLists& lists) {
    window.closeHint();
    lists.List_DragTotalFile->clear();
    QStringList found;
    {
        ScanInProgress scan(window);
        int fileCount = 0;
        int folderCount = 0;
        for (const QString& entry : Entries(lists.List_DragDrop)) {
            // Each top-level entry is shown in upper case until files found inside it replace the
            // name.
            scan.form()->setFileName(entry.toUpper());
            const QFileInfo info(entry);
            // Plain files are kept whatever their type, to be sorted below; an entry that is
            // neither a file nor a folder is dropped.
            if (info.isFile()) {
                found << entry;
            } else if (info.isDir()) {
                QString folder = entry;
                FindFilesRecursive(folder, QStringLiteral("*.*"), found, fileCount, folderCount, -1,
                                   -1, scan.form());
            }
        }
        lists.List_DragDrop->clear();
        QCoreApplication::processEvents();
        // Supported files go to the drop list, the last found first; the rest stay.
        QStringList unsupported;
        // Walking backwards with addItem puts the last found first, while prepend keeps the
        // unsupported files in found order. For example, found [a.gif, b.txt, c.gif] gives the
        // drop list [c.gif, a.gif] and the unsupported list [b.txt].
        for (auto entry = found.crbegin(); entry != found.crend(); ++entry) {
            if (IsSupportedFile(*entry)) {
                lists.List_DragDrop->addItem(*entry);
            } else {
                unsupported.prepend(*entry);
            }
        }
        lists.List_DragTotalFile->addItems(unsupported);
    }
    // Runs after the scan's scope has ended, so the wait form is gone and the window enabled
    // again.
    ImportDroppedFiles(window, lists);
}

void ImportDroppedFiles(MainWindowPort& window, const DropLists& lists) {
    window.clearAbortRequest();
    if (lists.List_DragDrop->count() > 0) {
        // Only the first entry is opened; the rest are cleared below.
        window.openGif(lists.List_DragDrop->item(0)->text());
    }
    for (const QString& path : Entries(lists.List_DragTotalFile)) {
        // The report names each file by its base name and extension, without its folder.
        AddReportItem(GetBaseName(path) + QLatin1Char('.') + GetExtensionName(path),
                      QStringLiteral("File format not supported!"));
    }
    lists.List_DragDrop->clear();
    lists.List_DragTotalFile->clear();
    QCoreApplication::processEvents();
    if (QWidget* main = window.widget()) {
        main->update();
        main->setFocus();
    }
    QCoreApplication::processEvents();
    ShowReportList(QStringLiteral("Failed"), QStringLiteral("Failed to import files!"),
                   window.widget());
}

}  // namespace shell
