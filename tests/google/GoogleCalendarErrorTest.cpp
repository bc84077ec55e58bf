/*
 * Checks the error value used for Google Calendar: equality covers both the case and the number it
 * carries, throttle waits are raised to a minimum, and the enumerators can be walked to prove that
 * each has a message key and a name of its own.
 */
#include "google/GoogleCalendarError.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

using namespace pallimar;

TEST(GoogleCalendarError, EqualMeansSameCaseAndSameValue) {
    EXPECT_EQ(GoogleCalendarError::keychainStatus(7), GoogleCalendarError::keychainStatus(7));
    EXPECT_NE(GoogleCalendarError::keychainStatus(7), GoogleCalendarError::keychainStatus(-1));
    EXPECT_EQ(GoogleCalendarError(GoogleCalendarError::keychain), GoogleCalendarError::keychainStatus(0));
    EXPECT_NE(GoogleCalendarError::throttledFor(120), GoogleCalendarError::throttledFor(121));
    // Same message, different cases: the service treats them differently.
    EXPECT_EQ(GoogleCalendarError(GoogleCalendarError::reconnect).messageKey(),
              GoogleCalendarError(GoogleCalendarError::notConnected).messageKey());
    EXPECT_NE(GoogleCalendarError(GoogleCalendarError::reconnect), GoogleCalendarError::notConnected);
}

TEST(GoogleCalendarError, ThrottledNeverWaitsLessThanAMinute) {
    // A missing delay becomes 300 seconds, while a given one is raised to at least 60, so 10 gives
    // 60 and 120 stays. NaN needs its own row because it compares false with everything and can
    // slip through a clamp.
    const struct {
        std::optional<double> retryAfter;
        double seconds;
    } cases[] = {
        {std::nullopt, 300},
        {10, 60},
        {-3600, 60}, // a Retry-After date in the past
        {60, 60},
        {120, 120},
        {std::numeric_limits<double>::quiet_NaN(), 60},
    };
    for (const auto& c : cases) {
        const GoogleCalendarError error = GoogleCalendarError::throttledAfter(c.retryAfter);
        EXPECT_EQ(error.kind(), GoogleCalendarError::throttled);
        EXPECT_EQ(error.seconds(), c.seconds) << c.retryAfter.value_or(-1);
    }
    EXPECT_EQ(GoogleCalendarError(GoogleCalendarError::throttled).seconds(), 60);
}

TEST(GoogleCalendarError, EveryCaseHasATextAndADistinctName) {
    QStringList names;
    // The walk needs contiguous enumerators with keychain first, at 0, and tooManyPages last; a
    // case added after tooManyPages would go unchecked.
    for (int kind = GoogleCalendarError::keychain; kind <= GoogleCalendarError::tooManyPages; ++kind) {
        const GoogleCalendarError error(static_cast<GoogleCalendarError::Case>(kind));
        EXPECT_FALSE(error.messageKey().isEmpty()) << kind;
        names.append(error.name());
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), GoogleCalendarError::tooManyPages + 1);
    EXPECT_EQ(GoogleCalendarError::throttledFor(120).name(), "throttled(120)");
    EXPECT_EQ(GoogleCalendarError::keychainStatus(-1).name(), "keychain(-1)");
}
