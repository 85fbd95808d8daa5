// Files and folders dropped on the main window: folders are searched for the files they
// hold, the first supported file is opened and every other file is reported.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QListWidget;
class QMimeData;

namespace shell {

class MainWindowPort;
class frmWaitDragDrop;

// The main window's two hidden lists that carry a drop's work.
struct DropLists {
    // The dropped paths; after sorting out, the supported files (the last found first).
    QListWidget* List_DragDrop = nullptr;
    // Every file found; after sorting out, the unsupported ones.
    QListWidget* List_DragTotalFile = nullptr;
};

// Adds the files of the folder and of all its subfolders to the list, adding to the two
// counters: first the files of the folder, then each subfolder in name order, depth first.
// Symbolic links to folders are not followed. A limit of -1 means none; reaching a limit
// ends the search of the current folder. The wait form, when given, shows the count and
// the last name found. Folder gets a trailing "/" when it has none.
void FindFilesRecursive(QString& folder, const QString& pattern, QStringList& list, int& fileCount,
                        int& folderCount, int fileLimit, int folderLimit,
                        frmWaitDragDrop* waitForm = nullptr);

// True when the window takes this drag now: local files while the window is enabled and
// no conversion runs.
bool AcceptsDrop(const MainWindowPort& window, const QMimeData* data);

// The drop: the local paths go into List_DragDrop, in order, and are processed.
void HandleDroppedFiles(MainWindowPort& window, const QList<QUrl>& urls, const DropLists& lists);

// Searches the dropped folders with the window disabled and the wait form shown, sorts the
// files out and imports them. The window is enabled again and the form closed on every
// way out.
void ProcessDroppedList(MainWindowPort& window, const DropLists& lists);

// Opens the first entry of List_DragDrop and reports every entry of List_DragTotalFile as
// not supported; both lists are empty afterwards.
void ImportDroppedFiles(MainWindowPort& window, const DropLists& lists);

}  // namespace shell
