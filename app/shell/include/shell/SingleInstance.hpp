// One running instance per user: the first process listens on a local socket named after
// the instance marker; a later process hands its file to it over that socket and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace shell {

inline const QString InstanceMarker = QStringLiteral("826427501985TARNOVELLE");

// A hand-over is one line: the UTF-8 text of a path of at most kHandOverPathLimit bytes,
// in which every backslash is written as two and every newline as a backslash and "n",
// then a newline. Escaped, a path takes at most twice its length.
inline constexpr qsizetype kHandOverPathLimit = 4096;
inline constexpr qsizetype kHandOverLineLimit = 2 * kHandOverPathLimit;

// The socket of the marker in the user's runtime folder: $XDG_RUNTIME_DIR when that is an
// absolute path to a private folder of the user's own and the socket's path fits in a local
// socket's address, else a private folder in the temporary folder; empty when no such folder
// is available or the path does not fit there either.
QString InstanceSocketPath(const QString& marker);

// The running instance's end of the hand-over: every line received is acknowledged and
// then given, unescaped and otherwise as sent, to textReceived. A line that is too long,
// badly escaped, not UTF-8 or holds a NUL is dropped with its connection, and so is a
// connection that does not finish its line in time.
class InstanceServer : public QObject {
    Q_OBJECT

  public:
    explicit InstanceServer(QObject* parent = nullptr);

    // Listens on the socket path, replacing the socket file found there: FindPrevInstance
    // calls it once no instance answered on that path.
    bool listen(const QString& socketPath);
    bool isListening() const;

  signals:
    // The handed-over path; a single blank when the other process was started without one.
    void textReceived(const QString& text);

  private:
    void acceptConnection();
    void readLine(QLocalSocket* socket);

    QLocalServer* server_;
};

// What a new process hands over: its first argument (see TrimmedAndUnquotedUnlessExisting,
// judged in its working directory) made absolute against its working directory, or a single
// blank when it has none (or one that cannot travel as a line). The running instance opens
// the path as it arrives.
QString HandOverText();

// Sends the text to the instance listening on the socket and waits until it was taken.
// False when no instance of this user listens there: a socket file of another owner is not
// connected to, and a listener of another user is left before anything is sent.
bool SendHandOver(const QString& socketPath, const QString& text);

// Looks for a running instance of the marker. When one runs, hands it HandOverText() if
// handOver is set and returns true: the caller then ends with exit code 0 before showing
// a window. Otherwise (also when the listener found belongs to another user) the server
// starts listening for later instances and false is returned.
bool FindPrevInstance(InstanceServer& server, const QString& marker, bool handOver);

}  // namespace shell
