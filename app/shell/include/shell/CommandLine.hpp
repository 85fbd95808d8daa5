// The command line and the files it names: the arguments after the program path, the
// supported file types, and the opener that both the command line and a second instance
// use.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace shell {

class MainWindowPort;

// The arguments after the program path, their number and the program path itself; filled
// at start-up and cleared once the first argument has been opened.
extern QStringList CommandArgs;
extern int CommandArgCount;
extern QString CommandExePath;

// The extensions the program opens, lower-case words each enclosed in "|".
extern QString SupportedExtensions;

// Keeps the process's arguments as the system gave them, before the application object is
// made: the toolkit, which reads its own options from the arguments it is handed, is handed
// none of them (see RunMain), so that a file named like one of its options still opens.
void KeepProcessArguments(int argc, const char* const* argv);

// Splits the process's arguments (those kept, else QCoreApplication::arguments()) into the
// program path and the arguments after it; returns their number. Args is emptied first.
int GetCommandArgs(QStringList& args, QString& exePath);
// The same over a given argument list whose first word is the program path.
int GetCommandArgs(const QStringList& words, QStringList& args, QString& exePath);

// The text after the last "." of the path's last component; empty when there is none.
QString GetExtensionName(const QString& path);
// The last component without its extension.
QString GetBaseName(const QString& path);
// True when the path's extension is listed in SupportedExtensions, ignoring case.
bool IsSupportedFile(const QString& path);

// A name exactly as a person gave it when a file of that name exists (a relative name is
// looked up in the working folder); otherwise the name without one double quote at its start
// and one at its end, where there is one. So a file whose name holds a quote, or ends in a
// blank or a newline, is the file that opens, and a quote inside a name stays.
QString UnquotedUnlessExisting(const QString& name);
// The same for a name given to a later start: a name that no file has first loses the blanks
// (white space) at both ends, then a quote at each end, so blanks inside the quotes stay.
QString TrimmedAndUnquotedUnlessExisting(const QString& name);

// Opens a file named on the command line or handed over by a second instance, by the name
// as given (the caller has repaired it, see UnquotedUnlessExisting). Does nothing while a
// conversion runs or the window is disabled (or has a modal form open over it); otherwise
// opens a supported file (its double quotes and the blanks at its end do not count in its
// type) or says that the type cannot be opened, and then clears the command-line globals.
void OpenCommandFile(MainWindowPort& window, const QString& path);

// Brings the window to the front (True) or lets other windows above it again (False);
// returns 1 when the window was raised, 0 otherwise.
int SetTopMost(QWidget* window, bool topMost);

}  // namespace shell
