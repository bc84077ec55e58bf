// One feed read and asked for its events on an ordinary day and on the days whose clocks change, in
// zones on both sides of UTC.
#include "FuzzInput.h"

#include "ics/IcsFeed.h"

#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QTimeZone warsaw("Europe/Warsaw");
    static const QTimeZone honolulu("Pacific/Honolulu");
    static const pallimar::CalendarDay days[] = {
        {QDateTime(QDate(2027, 1, 4), QTime(12, 0), warsaw), warsaw},
        {QDateTime(QDate(2027, 3, 28), QTime(12, 0), warsaw), warsaw},
        {QDateTime(QDate(2027, 1, 4), QTime(12, 0), honolulu), honolulu},
    };
    const auto feed = pallimar::IcsFeed::parse(fuzzBytes(data, size));
    if (feed)
        for (const pallimar::CalendarDay& day : days)
            (void)feed->eventsOn(day);
    return 0;
}
