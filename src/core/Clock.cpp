/*
 * Answers the time in UTC and the zone Qt takes from the system.
 */
#include "core/Clock.h"

namespace pallimar {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

QTimeZone SystemClock::timeZone() const {
    return QTimeZone::systemTimeZone();
}

} // namespace pallimar
