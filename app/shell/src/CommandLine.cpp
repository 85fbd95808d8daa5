#include "shell/CommandLine.hpp"

#include "shell/MainWindowPort.hpp"
#include "shell/Messages.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

namespace shell {

QStringList CommandArgs;
int CommandArgCount = 0;
QString CommandExePath;
QString SupportedExtensions = QStringLiteral("|gif|");

namespace {

QStringList& KeptProcessArguments() {
    static QStringList words;
    return words;
}

}  // namespace

void KeepProcessArguments(int argc, const char* const* argv) {
    QStringList& words = KeptProcessArguments();
    words.clear();
    for (int i = 0; i < argc; ++i) {
        words << QString::fromLocal8Bit(argv[i]);  // decoded as the toolkit decodes them
    }
}

int GetCommandArgs(QStringList& args, QString& exePath) {
    const QStringList& kept = KeptProcessArguments();
    return GetCommandArgs(kept.isEmpty() ? QCoreApplication::arguments() : kept, args, exePath);
}

int GetCommandArgs(const QStringList& words, QStringList& args, QString& exePath) {
    args.clear();
    if (words.isEmpty()) {
        return 0;
    }
    exePath = words.first();
    args = words.mid(1);
    return static_cast<int>(args.size());
}

namespace {

QString LastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExistingOr(const QString& name, const QString& repaired) {
    return QFileInfo::exists(name) ? name : repaired;
}

// The name without one double quote at its start and one at its end, where there is one.
QString WithoutEndQuotes(QString name) {
    if (name.startsWith(QLatin1Char('"'))) {
        name.remove(0, 1);
    }
    if (name.endsWith(QLatin1Char('"'))) {
        name.chop(1);
    }
    return name;
}

}  // namespace

QString UnquotedUnlessExisting(const QString& name) {
    return ExistingOr(name, WithoutEndQuotes(name));
}

QString TrimmedAndUnquotedUnlessExisting(const QString& name) {
    return ExistingOr(name, WithoutEndQuotes(name.trimmed()));
}

QString GetExtensionName(const QString& path) {
    const QString name = LastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString GetBaseName(const QString& path) {
    const QString name = LastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool IsSupportedFile(const QString& path) {
    const QString extension = GetExtensionName(path).toLower();
    return !extension.isEmpty() &&
           SupportedExtensions.contains(QLatin1Char('|') + extension + QLatin1Char('|'),
                                        Qt::CaseInsensitive);
}

void OpenCommandFile(MainWindowPort& window, const QString& path) {
    if (window.isConverting() || !window.isEnabled()) {
        return;
    }
    // The type is read from the name without its double quotes and the blanks that end it, so
    // a file whose name is clip.gif within quotes, or followed by a blank, is a GIF too; the
    // file that opens is the one of the name as given.
    if (IsSupportedFile(QString(path).remove(QLatin1Char('"')).trimmed())) {
        window.openGif(path);
    } else {
        ShowMessage(QStringLiteral("Plase check if the file format supported and listed in our "
                                   "website.\r\n\r\nThank you."),
                    kStyleExclamation, QStringLiteral("Can not open file"));
    }
    CommandArgCount = 0;
    CommandArgs.clear();
    CommandExePath.clear();
}

int SetTopMost(QWidget* window, bool topMost) {
    if (window == nullptr) {
        return 0;
    }
    if (topMost) {
        window->raise();
        window->activateWindow();
        return 1;
    }
    // Raising is enough to come to the front; a window that was made to stay on top by
    // other means gives that up here.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (visible) {
            window->show();
        }
    }
    return 0;
}

}  // namespace shell
