// The way the update check reaches the web: a page is fetched and its text handed back
// later, so that the window never waits for the network.
#pragma once

#include <QString>

#include <functional>

namespace shell {

class WebFetcher {
  public:
    using PageTextHandler = std::function<void(const QString& text)>;

    virtual ~WebFetcher() = default;
    // Starts fetching the page and calls done exactly once, from the event loop, with the
    // page's text, or with the empty string on any failure.
    virtual void fetchPageText(const QString& url, PageTextHandler done) = 0;
};

// The program's web client.
WebFetcher& DefaultWebFetcher();

}  // namespace shell
