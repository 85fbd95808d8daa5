#include "shell/WebFetcher.hpp"

#include "shell/WebClient.hpp"

#include <QTimer>

namespace shell {

namespace {

// The program's web client waits for the page with the window's events flowing; asking it
// from the event loop lets the caller go on first.
class WebClientFetcher final : public WebFetcher {
  public:
    void fetchPageText(const QString& url, PageTextHandler done) override {
        QTimer::singleShot(0, [url, done = std::move(done)] { done(GetWebPageText(url)); });
    }
};

}  // namespace

WebFetcher& DefaultWebFetcher() {
    static WebClientFetcher fetcher;
    return fetcher;
}

}  // namespace shell
