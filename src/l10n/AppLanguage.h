#pragma once

#include <QString>
#include <QStringList>

namespace pallimar {

class SettingsStore;

// The system's preferred interface languages, most preferred first (for example en-GB, pl-PL).
QStringList systemPreferredLanguages();

// One of "pl", "en", "de", "fr": the language setting ("system" or a code) when it names one of them,
// else the first preferred language that does, else English.
QString resolveAppLanguage(const QString& mode, const QStringList& preferredLanguages);

// The language for the stored "languageMode" (absent means "system") and the given preferences. Not
// cached: the setting and the system's preferences may both have changed since the last call.
QString preferredAppLanguage(const SettingsStore& settings,
                             const QStringList& preferredLanguages = systemPreferredLanguages());

// The same for the settings file in its usual place, for messages printed before the settings are
// loaded.
QString storedAppLanguage();

} // namespace pallimar
