// The update check: the maker's endpoint answers with the newer versions and their notes,
// which become the what's-new text of the update notice.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace shell {

class WebFetcher;

// The what's-new text of the last check that found an update.
extern QString WhatsNewText;
// Whether the start-up check found an update (set by the main window from the check).
extern bool UpdateAvailable;
// Set when the user chose "Update Now" in the notice.
extern bool UpdateChosen;

// The template with "PRODUCTNAME" and "VERSION" replaced (ignoring case, in that order)
// and every blank written as "%20".
QString BuildUpdateUrl(const QString& urlTemplate, const QString& appName, const QString& version);
// The product's update address; empty when none is configured.
QString UpdateUrl();

// One block per reply line whose version is newer than the running one: the version
// line, one line per note, then an empty line. Empty when a version is not a number.
QString BuildWhatsNew(const QString& reply, const QString& runningVersion);

// Takes the endpoint's reply: true when it names a newer version with something to say,
// after setting WhatsNewText.
bool TakeUpdateReply(const QString& reply);

// The check without waiting: start() returns at once and finished() follows from the
// event loop. With no update address configured no request is made and the answer is
// false.
class UpdateCheck : public QObject {
    Q_OBJECT

  public:
    explicit UpdateCheck(WebFetcher& fetcher, QObject* parent = nullptr);

    void start();

  signals:
    void finished(bool updateAvailable);

  private:
    WebFetcher& fetcher_;
};

// The check that waits for its answer, letting window messages through meanwhile.
bool CheckForUpdates(WebFetcher& fetcher);

// The update notice, modal over the owner.
void ShowUpdateNotice(QWidget* owner);
// The notice that the running version is the latest.
void ShowLatestVersionNotice();
// The menu command: checks again, then shows the update notice or the latest-version
// notice.
void CheckForUpdatesCommand(WebFetcher& fetcher, QWidget* owner);

}  // namespace shell
