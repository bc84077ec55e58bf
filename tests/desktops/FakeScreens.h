#pragma once

#include "app/Screen.h"

namespace pallimar::fakes {

// Screens a test arranges by hand.
class ListedScreens final : public ScreenSource {
public:
    QList<Screen> list;
    QList<Screen> screens() const override { return list; }
};

inline Screen monitor(const char* output, QRectF frame, qreal scale = 1.0) {
    return Screen{frame, scale, QString::fromLatin1(output), QString::fromLatin1(output)};
}

} // namespace pallimar::fakes
