/*
 * Checks two pieces of calendar logic with no calendar service running: the hidden calendars kept
 * in settings, and whether an attendee list says the user declined. Stored JSON goes through an
 * in-memory store into DesktopCalendarChoice, whose later changes are read back from that store.
 * Attendee entries go straight to declinedByUser.
 */
#include "desktopcalendars/DesktopCalendars.h"

#include "support/MemorySettingsStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pallimar;

// The choice as read back from settings.json: a list of identifiers, or no choice at all.
TEST(DesktopCalendarChoice, StoredChoiceIsValidatedAndForgetsCalendarsThatWent) {
    struct Case {
        const char* name;
        QJsonValue stored;
        QStringList hidden;
    };
    // One bad element voids the whole list: "work" beside 7 hides nothing. A repeat is merely
    // dropped.
    const Case cases[] = {
        {"absent", QJsonValue(), {}},
        {"a list of UIDs, one twice", QJsonArray{"work", "birthdays", "work"}, {"work", "birthdays"}},
        {"not a list", QJsonValue("work"), {}},
        {"a number inside", QJsonArray{"work", 7}, {}},
        {"an empty identifier inside", QJsonArray{"work", " "}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject initial;
        // A default QJsonValue is null, so "absent" leaves the key out.
        if (!c.stored.isUndefined() && !c.stored.isNull())
            initial.insert(DesktopCalendarChoice::settingsKey, c.stored);
        fakes::MemorySettingsStore store(initial);
        EXPECT_EQ(DesktopCalendarChoice(store).hidden(), c.hidden);
    }

    fakes::MemorySettingsStore store(
        QJsonObject{{DesktopCalendarChoice::settingsKey, QJsonArray{"work", "gone"}}});
    DesktopCalendarChoice choice(store);
    EXPECT_FALSE(choice.shown("work"));
    EXPECT_TRUE(choice.shown("new-account"));
    // "gone" is dropped as unlisted, while "personal" was never hidden and is not added.
    choice.keepOnly({"work", "personal"});
    EXPECT_EQ(store.stringList(DesktopCalendarChoice::settingsKey), QStringList{"work"});
    // Showing the last hidden calendar removes the key instead of storing an empty list.
    choice.setShown("work", true);
    EXPECT_FALSE(store.contains(DesktopCalendarChoice::settingsKey));
}

// Invitations the user turned down, by any of their addresses, written as calendars write them.
TEST(DesktopCalendarEvents, DeclinedMeansTheUsersOwnAttendeeEntrySaysDeclined) {
    // Letter case and a "mailto:" prefix do not matter, but an empty address matches nobody, even
    // an empty entry of the user's.
    const QStringList mine = {"me@example.com", "me@work.example"};
    EXPECT_TRUE(declinedByUser({{"mailto:ME@example.com", "DECLINED"}}, mine));
    EXPECT_TRUE(declinedByUser({{"boss@example.com", "ACCEPTED"}, {"me@work.example", "declined"}}, mine));
    EXPECT_FALSE(declinedByUser({{"mailto:other@example.com", "DECLINED"}}, mine));
    EXPECT_FALSE(declinedByUser({{"mailto:me@example.com", "TENTATIVE"}}, mine));
    EXPECT_FALSE(declinedByUser({{"mailto:", "DECLINED"}}, {""}));
}
