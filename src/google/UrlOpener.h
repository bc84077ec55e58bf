#pragma once

#include <QUrl>

namespace pallimar {

// Hands a URL to the desktop's default browser. A seam, so tests can play the browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no browser could be asked to open `url`.
    virtual bool open(const QUrl& url) = 0;
};

} // namespace pallimar
