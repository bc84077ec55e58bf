/*
 * Checks that the three column settings are read from their raw strings without trimming or case
 * folding, and that each says correctly whether text, events or both are shown.
 */
#include "calendar/FourthColumnContent.h"

#include <gtest/gtest.h>

using namespace pallimar;

TEST(FourthColumnContent, ReadsOnlyItsExactRawValues) {
    using enum FourthColumnContent;
    EXPECT_EQ(fourthColumnContent(u"text"), text);
    EXPECT_EQ(fourthColumnContent(u"calendar"), calendar);
    EXPECT_EQ(fourthColumnContent(u"both"), both);
    for (const char16_t* raw : {u"Both", u"BOTH", u"", u" both", u"events"})
        EXPECT_EQ(fourthColumnContent(raw), std::nullopt) << QString::fromUtf16(raw).toStdString();
    // Round trip: a value whose rawValue the reader did not recognise would fail here.
    for (FourthColumnContent content : allFourthColumnContents)
        EXPECT_EQ(fourthColumnContent(rawValue(content)), content);
}

TEST(FourthColumnContent, SaysWhatTheColumnShows) {
    using enum FourthColumnContent;
    EXPECT_TRUE(includesText(text) && !includesEvents(text));
    EXPECT_TRUE(!includesText(calendar) && includesEvents(calendar));
    EXPECT_TRUE(includesText(both) && includesEvents(both));
    // The key is itself Polish text, so rewording it changes the key.
    EXPECT_EQ(titleKey(both), QStringLiteral("Własny tekst + wydarzenia"));
}
