#pragma once

#include "core/AppError.h"

namespace pallimar {

// The errors of subscribed calendars, in domain "ICS". Each sentence is about "the calendar" without
// its name: whoever knows which feed it was puts the name beside it.
inline constexpr auto icsDomain = "ICS";

enum class IcsErrorCode {
    tooLarge = 1,
    tooManyComponents = 2,
    malformed = 3,
    badAddress = 4,
    redirectToPlainHttp = 5,
    tooManyRedirects = 6,
    httpStatus = 7,
    timedOut = 8,
    network = 9,
    plainHttpRefused = 10,
};

inline AppError icsError(IcsErrorCode code, const char* sentence, QStringList details = {}) {
    return AppError{QString::fromLatin1(icsDomain), int(code), QString::fromUtf8(sentence),
                    std::move(details)};
}

inline AppError icsTooLarge(qint64 maxBytes) {
    return icsError(IcsErrorCode::tooLarge, "Kalendarz jest większy niż %1 MiB.",
                    {QString::number(maxBytes >> 20)});
}

} // namespace pallimar
