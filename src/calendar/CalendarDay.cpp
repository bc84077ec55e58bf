#include "calendar/CalendarDay.h"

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
    // YYYY-MM-DD in ASCII digits and nothing around them: the parser must not be lenient.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != 4 && i != 7 && (text[i] < u'0' || text[i] > u'9'))
            return std::nullopt;
    }
    const QDate date(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay(timeZone_);
}

Calendar calendarNow(const Clock& clock) {
    return Calendar{clock.timeZone()};
}

} // namespace pallimar
