#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace pallimar {

// The one source of "now" and of the current time zone, so every rule with a date in it is testable.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The zone the user lives in right now; it may change while the program runs.
    virtual QTimeZone timeZone() const = 0;
};

} // namespace pallimar
