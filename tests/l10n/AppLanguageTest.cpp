/*
 * Checks how the app's language is picked: first from a mode and a list of preferred locales given
 * directly, then with the mode read out of a settings store. Both tests pass the locale list in
 * themselves, so the results don't depend on the machine they run on.
 */
#include "l10n/AppLanguage.h"
#include "support/MemorySettingsStore.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pallimar;

TEST(ResolveAppLanguage, PinnedLanguageWinsElseFirstKnownPreferenceElseEnglish) {
    // A preferred locale counts by its first non-empty piece, whatever its case: "PL_pl" gives
    // "pl" and "de_DE.UTF-8" gives "de". That piece must match a code whole, so "frr" and
    // "english" are passed over before "fr" wins.
    const struct {
        const char* mode;
        QStringList preferred;
        const char* expected;
    } cases[] = {
        {"de", {"es-ES", "fr-FR"}, "de"},
        {"pl", {}, "pl"},
        {"system", {"pt-BR", "fr-CA", "en-US"}, "fr"},
        {"it", {"pt-BR", "fr-CA", "en-US"}, "fr"}, // not a table code: resolved like "system"
        {"EN", {"de-AT"}, "de"},                   // codes are exact
        {"", {"pl-PL"}, "pl"},
        {"system", {"es-ES"}, "en"},
        {"system", {"zh-Hans-CN", "es-ES"}, "en"},
        {"system", {"PL_pl"}, "pl"},
        {"system", {"de_DE.UTF-8"}, "de"},
        {"system", {"-", "", "__fr"}, "fr"}, // empty pieces are dropped
        {"system", {"frr", "english", "fr"}, "fr"},
        {"system", {}, "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + c.preferred.join(',').toStdString());
        EXPECT_EQ(resolveAppLanguage(c.mode, c.preferred), c.expected);
    }
}

TEST(PreferredAppLanguage, ReadsTheStoredModeAndTreatsAbsenceAsSystem) {
    const QStringList polishSystem{"pl-PL", "en-US"};
    EXPECT_EQ(preferredAppLanguage(fakes::MemorySettingsStore(), polishSystem), "pl");
    EXPECT_EQ(preferredAppLanguage(fakes::MemorySettingsStore({{"languageMode", "system"}}), polishSystem),
              "pl");
    EXPECT_EQ(preferredAppLanguage(fakes::MemorySettingsStore({{"languageMode", "de"}}), polishSystem), "de");
    // A value of the wrong type reads as absent.
    EXPECT_EQ(preferredAppLanguage(fakes::MemorySettingsStore({{"languageMode", true}}), polishSystem), "pl");

    // Not cached: a changed setting counts at the next call.
    fakes::MemorySettingsStore settings({{"languageMode", "fr"}});
    EXPECT_EQ(preferredAppLanguage(settings, polishSystem), "fr");
    // Stops here if the write fails, since the store would still hold "fr" and the next check
    // would wrongly point at the reading.
    ASSERT_TRUE(settings.setText("languageMode", "system").has_value());
    EXPECT_EQ(preferredAppLanguage(settings, polishSystem), "pl");
}
