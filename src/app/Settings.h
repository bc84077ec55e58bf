#pragma once

#include "app/DesktopStyle.h"
#include "calendar/FourthColumnContent.h"
#include "render/WallpaperOptions.h"

#include <QString>
#include <QStringList>

namespace pallimar {

class SettingsStore;

// The appearance as chosen: one of the renderer's four, or automatic — light while the desktop prefers
// light or says nothing, dark while it prefers dark. Stored as the appearance's own text or "auto".
struct AppearanceChoice {
    // A fixed appearance is a choice of its own.
    constexpr AppearanceChoice(Appearance appearance = defaultAppearance)
        : fixed(appearance) {}
    static AppearanceChoice followingDesktop() {
        AppearanceChoice choice(Appearance::Light);
        choice.automatic = true;
        return choice;
    }

    Appearance fixed; // when not automatic
    bool automatic = false;

    // The appearance to render while the desktop asks for `scheme`.
    Appearance resolved(ColorScheme scheme) const {
        if (!automatic)
            return fixed;
        return scheme == ColorScheme::dark ? Appearance::Dark : Appearance::Light;
    }
    friend bool operator==(const AppearanceChoice&, const AppearanceChoice&) = default;
};

inline const QString automaticAppearanceValue = QStringLiteral("auto");
inline const char* const automaticAppearanceNameKey = "Automatyczna (jasna lub ciemna, jak pulpit)";

// Menu order: the four appearances, then the automatic choice.
QStringList appearanceChoiceValues();
QString rawValue(const AppearanceChoice& choice);
std::optional<AppearanceChoice> parseAppearanceChoice(QStringView raw);

// The user's settings as the program uses them while it runs. Loaded once at start; afterwards every
// change is made here and written to the store in the same step, so the two never disagree.
struct AppSettings {
    QString languageMode = QStringLiteral("system");
    QString language = QStringLiteral("en"); // resolved: "pl", "en", "de" or "fr"
    QString customText;                      // already normalised
    FourthColumnContent fourthContent = FourthColumnContent::text;
    bool gradient = true;
    QString palette = QString::fromLatin1(defaultPaletteId);
    AppearanceChoice appearance;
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
