/*
 * Picks the interface language code from the stored mode, then from the system's preferences,
 * accepting only codes that have a translation and ending at English.
 */
#include "l10n/AppLanguage.h"

#include "core/SettingsStore.h"
#include "l10n/Translation.h"

#include <QLocale>

namespace pallimar {

QStringList systemPreferredLanguages() {
    return QLocale::system().uiLanguages();
}

QString resolveAppLanguage(const QString& mode, const QStringList& preferredLanguages) {
    // An unknown code in the setting is treated like "system".
    if (mode != QLatin1String("system") && translations().contains(mode))
        return mode;
    for (QString identifier : preferredLanguages) {
        // Only the language part counts: "pl_PL" becomes "pl-PL", then "pl". The loop variable is
        // a copy because replace() edits it in place.
        const QStringList pieces = identifier.replace(u'_', u'-').split(u'-', Qt::SkipEmptyParts);
        const QString code = pieces.isEmpty() ? QString() : pieces.first().toLower();
        if (translations().contains(code))
            return code;
    }
    return QStringLiteral("en");
}

QString preferredAppLanguage(const SettingsStore& settings, const QStringList& preferredLanguages) {
    return resolveAppLanguage(
        settings.text(QStringLiteral("languageMode")).value_or(QStringLiteral("system")), preferredLanguages);
}

QString storedAppLanguage() {
    return preferredAppLanguage(*JsonSettingsStore::open(JsonSettingsStore::defaultPath()));
}

} // namespace pallimar
