// One page of a day's events, converted to what the wallpaper shows, on a day whose midnight is
// ordinary and on one that loses an hour.
#include "FuzzInput.h"

#include "google/GoogleCalendarPayloads.h"

#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QTimeZone warsaw("Europe/Warsaw");
    static const pallimar::CalendarDay days[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(12, 0), warsaw), warsaw},
        {QDateTime(QDate(2026, 3, 29), QTime(12, 0), warsaw), warsaw},
    };
    const auto page = pallimar::googleEventPage(fuzzBytes(data, size));
    if (page)
        for (const pallimar::GoogleEventPayload& payload : page->items)
            for (const pallimar::CalendarDay& day : days)
                (void)payload.event(QStringLiteral("primary"), day);
    return 0;
}
