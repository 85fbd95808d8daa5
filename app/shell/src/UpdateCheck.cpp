/*
 * Asks a web address for the versions newer than the running one, turns the reply into release
 * notes and shows either an update dialog or a "latest version" message. UpdateCheck::start defers
 * the fetch to the event loop and emits finished with the result of TakeUpdateReply;
 * CheckForUpdates runs its own event loop until that signal comes. TakeUpdateReply stores the
 * notes in WhatsNewText, which the update dialog reads when it is built, so the check must finish
 * before the dialog is made.
 */
#include "shell/UpdateCheck.hpp"

#include "shell/Messages.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/WebFetcher.hpp"
#include "shell/frmUpdates.hpp"

#include <QEventLoop>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace shell {

// Filled by TakeUpdateReply; the update dialog shows it. UpdateChosen is set by the dialog's
// "Update Now".
QString WhatsNewText;
bool UpdateAvailable = false;
bool UpdateChosen = false;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kNoteIndent = 17;
constexpr int kIconLatestVersion = 9;

// Version numbers are written with a "." whatever the user's locale.
std::optional<double> ParseVersion(const QString& text) {
    bool ok = false;
    const double version = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(version)) {
        return std::nullopt;
    }
    return version;
}

bool HasNonBlank(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c != QLatin1Char(' '); });
}

}  // namespace

// Names are matched ignoring case, so "productname" is replaced too; blanks become %20 after both
// replacements, so blanks in the name or version are encoded as well.
QString BuildUpdateUrl(const QString& urlTemplate, const QString& appName, const QString& version) {
    QString url = urlTemplate;
    url.replace(QStringLiteral("PRODUCTNAME"), appName, Qt::CaseInsensitive);
    url.replace(QStringLiteral("VERSION"), version, Qt::CaseInsensitive);
    url.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return url;
}

QString UpdateUrl() {
    const ProductConstants& product = AppConstants();
    if (product.UpdateUrlTemplate.isEmpty()) {
        return QString();
    }
    return BuildUpdateUrl(product.UpdateUrlTemplate, product.AppName, product.Version);
}

// Each reply line is "version/note/note/". Example: running "1.2", line "1.5/Faster/" gives fields
// "1.5", "Faster", "", adding " Version 1.5" and then 17 blanks with "- Faster". A line whose
// version is not above the running one adds nothing; any version that does not parse, the running
// one included, throws away the whole text.
QString BuildWhatsNew(const QString& reply, const QString& runningVersion) {
    QString text;
    for (const QString& line : reply.split(kLineEnd)) {
        const QStringList fields = line.split(QLatin1Char('/'));
        // The last field follows the closing "/" and says nothing.
        for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
            const std::optional<double> running = ParseVersion(runningVersion);
            const std::optional<double> offered = ParseVersion(fields[0]);
            if (!running || !offered) {
                return QString();
            }
            if (*running >= *offered) {
                continue;
            }
            if (i == 0) {
                text += QStringLiteral(" Version ") + fields[0] + kLineEnd;
            } else {
                text += QString(kNoteIndent, QLatin1Char(' ')) + QStringLiteral("- ") + fields[i] +
                        kLineEnd;
            }
        }
        // Once any note has been added, every following line, even one that adds nothing, appends
        // an empty line.
        if (HasNonBlank(text)) {
            text += kLineEnd;
        }
    }
    return text;
}

bool TakeUpdateReply(const QString& reply) {
    const QString trimmed = reply.trimmed();
    // A reply of "0" means there is nothing newer.
    if (trimmed.isEmpty() || trimmed == QStringLiteral("0")) {
        return false;
    }
    WhatsNewText = BuildWhatsNew(trimmed, AppConstants().Version);
    return HasNonBlank(WhatsNewText);
}

UpdateCheck::UpdateCheck(WebFetcher& fetcher, QObject* parent)
    : QObject(parent), fetcher_(fetcher) {}

void UpdateCheck::start() {
    const QString url = UpdateUrl();
    // Even a web client that answers at once is asked from the event loop, so the caller
    // goes on before anything is fetched.
    QTimer::singleShot(0, this, [this, url] {
        if (url.isEmpty()) {
            emit finished(false);
            return;
        }
        // The QPointer lets a reply that arrives after the check is destroyed be dropped instead
        // of emitting from freed memory.
        fetcher_.fetchPageText(url, [check = QPointer<UpdateCheck>(this)](const QString& reply) {
            if (check) {
                emit check->finished(TakeUpdateReply(reply));
            }
        });
    });
}

// Blocks the caller while the nested loop keeps handling events; the result is whatever the last
// finished signal carried.
bool CheckForUpdates(WebFetcher& fetcher) {
    UpdateCheck check(fetcher);
    QEventLoop loop;
    bool available = false;
    QObject::connect(&check, &UpdateCheck::finished, &loop, [&loop, &available](bool found) {
        available = found;
        loop.quit();
    });
    check.start();
    loop.exec();
    return available;
}

void ShowUpdateNotice(QWidget* owner) {
    frmUpdates notice(owner);
    notice.exec();
}

void ShowLatestVersionNotice() {
    ShowMessageBox(QStringLiteral("You have the latest version of ") + AppConstants().AppName +
                       QLatin1Char('.'),
                   kButtonsOk, QStringLiteral("Check for updates"), kIconLatestVersion);
}

void CheckForUpdatesCommand(WebFetcher& fetcher, QWidget* owner) {
    if (CheckForUpdates(fetcher)) {
        ShowUpdateNotice(owner);
    } else {
        ShowLatestVersionNotice();
    }
}

}  // namespace shell
