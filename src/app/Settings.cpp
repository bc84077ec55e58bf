/*
 * Turns raw stored values into the AppSettings the program runs on, putting a default in place of
 * whatever is absent or not allowed. Choices are checked as text against a list of permitted
 * values before they are parsed, and loading writes nothing back. The one-time migration expects
 * settings that are already loaded and changes both the struct and the store.
 */
#include "app/Settings.h"

#include "core/SettingsStore.h"
#include "l10n/AppLanguage.h"
#include "l10n/Translation.h"
#include "render/CustomText.h"

namespace pallimar {
namespace {

template <typename Values, typename ToText> QStringList texts(const Values& values, ToText toText) {
    QStringList list;
    for (const auto& value : values)
        list.append(toText(value));
    return list;
}

bool flag(const SettingsStore& store, const QString& key) {
    return store.boolean(key).value_or(true);
}

} // namespace

QStringList appearanceChoiceValues() {
    return texts(allAppearances, [](Appearance a) { return rawValue(a); }) << automaticAppearanceValue;
}

QString rawValue(const AppearanceChoice& choice) {
    // An automatic choice is stored without its fixed part, so that part does not survive a save
    // and load.
    return choice.automatic ? automaticAppearanceValue : rawValue(choice.fixed);
}

std::optional<AppearanceChoice> parseAppearanceChoice(QStringView raw) {
    if (raw == automaticAppearanceValue)
        return AppearanceChoice::followingDesktop();
    if (const auto appearance = parseAppearance(raw))
        return AppearanceChoice(*appearance);
    return std::nullopt;
}

QString choice(const SettingsStore& store, const QString& key, const QStringList& allowed,
               const QString& fallback) {
    const auto stored = store.text(key);
    // The comparison is exact, so a stored value that differs only in case also gives the
    // fallback.
    return stored && allowed.contains(*stored) ? *stored : fallback;
}

AppSettings loadSettings(const SettingsStore& store, const QStringList& preferredLanguages) {
    AppSettings s;
    s.languageMode =
        choice(store, settingsKey::languageMode, QStringList{QStringLiteral("system")} + languageCodes(),
               QStringLiteral("system"));
    s.language = preferredAppLanguage(store, preferredLanguages);
    s.customText = cleanCustomText(store.text(settingsKey::customText).value_or(QString()));
    s.fourthContent = fourthColumnContent(store.text(settingsKey::fourthColumnContent).value_or(QString()))
                          .value_or(FourthColumnContent::text);
    s.gradient = flag(store, settingsKey::gradient);
    s.palette =
        choice(store, settingsKey::palette,
               texts(palettes, [](const Palette& p) { return QString::fromLatin1(p.id); }), s.palette);
    // The dereference relies on choice() returning a listed value or the default's text, and on
    // the parser accepting each of them: "auto" gives the automatic choice, while an unlisted
    // "blue" becomes the default's text first. A value added to the list but not to the parser
    // would leave an empty optional here.
    s.appearance = *parseAppearanceChoice(
        choice(store, settingsKey::appearance, appearanceChoiceValues(), rawValue(defaultAppearance)));
    s.grainEnabled = flag(store, settingsKey::grainEnabled);
    s.readableText = store.boolean(settingsKey::readableText).value_or(false);
    s.highlight = *parseHighlight(choice(store, settingsKey::highlight,
                                         texts(allHighlights, [](Highlight h) { return rawValue(h); }),
                                         rawValue(defaultHighlight)));
    s.showTextInMenuBar = flag(store, settingsKey::showTextInMenuBar);
    return s;
}

bool migrateSettingsOnce(SettingsStore& store, AppSettings& settings) {
    // A stored false counts as not yet run. The marker is set before the values, so a run that
    // stops in between does not later overwrite what the user has chosen since.
    if (store.boolean(settingsKey::premiumIntroduced).value_or(false))
        return false;
    (void)store.setBoolean(settingsKey::premiumIntroduced, true);
    settings.appearance = Appearance::Vivid;
    settings.palette = QString::fromLatin1(seasonalPaletteId);
    settings.gradient = true;
    (void)store.setText(settingsKey::appearance, rawValue(settings.appearance));
    (void)store.setText(settingsKey::palette, settings.palette);
    (void)store.setBoolean(settingsKey::gradient, settings.gradient);
    return true;
}

} // namespace pallimar
