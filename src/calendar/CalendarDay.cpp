#include "calendar/CalendarDay.h"

#include <QRegularExpression>

namespace pallimar {

namespace {

// A zone rebuilt from its identifier no longer follows the system's zone; keep the given one when the
// identifier is unknown.
QTimeZone fixedZone(const QTimeZone& zone) {
    QTimeZone fixed(zone.id());
    return fixed.isValid() ? fixed : zone;
}

} // namespace

CalendarDay::CalendarDay(const QDateTime& now, const QTimeZone& timeZone)
    : timeZone_(fixedZone(timeZone)) {
    const QDate today = now.toTimeZone(timeZone_).date();
    // startOfDay also copes with zones whose clocks skip midnight.
    start_ = today.startOfDay(timeZone_);
    end_ = today.addDays(1).startOfDay(timeZone_);
}

CalendarDay CalendarDay::today(const Clock& clock) {
    return CalendarDay(clock.now(), clock.timeZone());
}

std::optional<QDateTime> CalendarDay::date(QStringView text) const {
    // ASCII digits only and nothing around them: the parser must not be lenient.
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(),
                     match.capturedView(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay(timeZone_);
}

Calendar calendarNow(const Clock& clock) {
    return Calendar{clock.timeZone()};
}

} // namespace pallimar
