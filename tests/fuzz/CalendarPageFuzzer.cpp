// One page of the calendar list, and what the selection window asks of each entry.
#include "FuzzInput.h"

#include "google/GoogleCalendarPayloads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto page = pallimar::googleCalendarPage(fuzzBytes(data, size));
    if (page)
        for (const pallimar::GoogleCalendarEntry& entry : page->items) {
            (void)entry.title();
            (void)entry.canReadEvents();
        }
    return 0;
}
