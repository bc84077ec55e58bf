#pragma once

#include "calendar/FourthColumnContent.h"
#include "render/WallpaperOptions.h"

#include <QString>
#include <QStringList>

namespace pallimar {

class SettingsStore;

// The user's settings as the program uses them while it runs. Loaded once at start; afterwards every
// change is made here and written to the store in the same step, so the two never disagree.
struct AppSettings {
    QString languageMode = QStringLiteral("system");
    QString language = QStringLiteral("en"); // resolved: "pl", "en", "de" or "fr"
    QString customText;                      // already normalised
    FourthColumnContent fourthContent = FourthColumnContent::text;
    bool gradient = true;
    QString palette = QString::fromLatin1(defaultPaletteId);
    Appearance appearance = defaultAppearance;
    bool grainEnabled = true;
    bool readableText = false;
    QString texture = QStringLiteral("grain"); // not a user setting; never stored
    Highlight highlight = defaultHighlight;
    bool showTextInMenuBar = true;
};

namespace settingsKey {
inline const QString languageMode = QStringLiteral("languageMode");
inline const QString customText = QStringLiteral("customText");
inline const QString fourthColumnContent = QStringLiteral("fourthColumnContent");
inline const QString gradient = QStringLiteral("gradient");
inline const QString palette = QStringLiteral("palette");
inline const QString appearance = QStringLiteral("appearance");
inline const QString grainEnabled = QStringLiteral("grainEnabled");
inline const QString readableText = QStringLiteral("readableText");
inline const QString highlight = QStringLiteral("highlight");
inline const QString showTextInMenuBar = QStringLiteral("showTextInMenuBar");
inline const QString loginAsked = QStringLiteral("loginAsked");
inline const QString premiumIntroduced = QStringLiteral("premiumIntroduced");
} // namespace settingsKey

// The text under `key` if it is exactly one of `allowed`, else `fallback` (also when absent).
QString choice(const SettingsStore& store, const QString& key, const QStringList& allowed,
               const QString& fallback);

// Reads and validates every setting. Invalid stored values fall back to their defaults and stay in the
// store as they are. Booleans: absent or not a boolean reads as true, but readable text, which is an
// addition to the look, reads as off.
AppSettings loadSettings(const SettingsStore& store, const QStringList& preferredLanguages);

// The one-time switch to the vivid appearance, seasonal palette and strong gradient, guarded by
// "premiumIntroduced". Returns whether it ran.
bool migrateSettingsOnce(SettingsStore& store, AppSettings& settings);

} // namespace pallimar
