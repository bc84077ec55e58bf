#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace pallimar {

// One attached monitor as the update cycle sees it.
struct Screen {
    QRectF frame;                         // in device-independent pixels, desktop coordinates
    qreal scale = 1.0;                    // device pixels per device-independent pixel
    std::optional<QString> displayNumber; // the output (connector) name, such as "DP-1"
    QString name;                         // the monitor's human-readable name

    friend bool operator==(const Screen&, const Screen&) = default;
};

// The attached monitors, in the platform's order.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual QList<Screen> screens() const = 0;
};

} // namespace pallimar
