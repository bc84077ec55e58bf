#pragma once

#include "google/UrlOpener.h"

namespace pallimar {

// The freedesktop default browser, through the desktop's URL handler (xdg-open).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace pallimar
