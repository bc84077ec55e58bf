#pragma once

#include "app/Screen.h"

namespace pallimar::fakes {

// The attached monitors, as the test sets them.
class FakeScreenSource final : public ScreenSource {
public:
    FakeScreenSource() = default;
    explicit FakeScreenSource(QList<Screen> screens)
        : list(std::move(screens)) {}

    QList<Screen> list;
    mutable int reads = 0;

    QList<Screen> screens() const override {
        ++reads;
        return list;
    }
};

// A monitor with an output name, `width` × `height` points at `scale`, placed at `x`.
inline Screen makeScreen(const QString& output, qreal width, qreal height, qreal scale = 1, qreal x = 0) {
    return Screen{QRectF(x, 0, width, height), scale, output, QStringLiteral("Monitor ") + output, {}};
}

} // namespace pallimar::fakes
