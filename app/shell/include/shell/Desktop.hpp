// Opening folders in the file manager and starting the maker's launcher programs. Both go
// through one desktop launcher, which tests replace with one that records the calls.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace shell {

class DesktopLauncher {
  public:
    virtual ~DesktopLauncher() = default;
    // Hands the address to the desktop (a folder opens in the file manager).
    virtual bool openUrl(const QUrl& url);
    // Starts the program with the arguments, detached, with no shell in between.
    virtual bool startDetached(const QString& program, const QStringList& arguments);
};

DesktopLauncher& Desktop();
// Replaces the real launcher (nullptr restores it). The launcher is not owned.
void SetDesktopLauncher(DesktopLauncher* launcher);

// Shows a folder in the file manager. When it does not exist and askToCreate is set, offers
// to create it first. With selectItem, path names an item and its folder is opened. Only
// folders are ever opened.
void OpenFolder(const QString& path, bool selectItem, bool askToCreate);

// Starts a program with one parameter (none when it is empty); a program that is not there
// or cannot run is skipped quietly.
void ShellOpen(const QString& program, const QString& parameter);

// The launcher program of the given name beside the program ("Harrowmere", "Lunwick").
QString LauncherPath(const QString& name);

}  // namespace shell
