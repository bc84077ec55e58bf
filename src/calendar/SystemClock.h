#pragma once

#include "core/Clock.h"

#include <QTimeZone>

namespace pallimar {

// The zone local time is in, as the C library reads it from TZ or /etc/localtime; never an invalid one.
// A zone Qt cannot name the same way (a file outside the zone folder, a rule it reads differently, a
// name the C library takes for UTC) becomes the C library's offset from UTC now.
QTimeZone systemTimeZone();

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    QTimeZone timeZone() const override { return systemTimeZone(); }
};

} // namespace pallimar
