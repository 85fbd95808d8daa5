#include "shell/WebFetcher.hpp"

#include <QTimer>

namespace shell {

namespace {

// Stands in for the program's web client until it is part of the shell: every page reads
// as empty, which the update check takes as "no update".
class OfflineWebFetcher final : public WebFetcher {
  public:
    void fetchPageText(const QString& /*url*/, PageTextHandler done) override {
        QTimer::singleShot(0, [done = std::move(done)] { done(QString()); });
    }
};

}  // namespace

WebFetcher& DefaultWebFetcher() {
    static OfflineWebFetcher fetcher;
    return fetcher;
}

}  // namespace shell
