/*
 * Looks up the tray module's entry function at run time and runs it with the program's arguments,
 * returning 1 when the lookup fails.
 */
#include "app/TrayModule.h"

#include "app/PrivateModule.h"
#include "l10n/AppLanguage.h"
#include "l10n/Translation.h"

#include <QTextStream>

namespace pallimar {

int runTrayModule(int argc, char** argv) {
    const std::expected<void*, QString> entry = privateModuleEntry(PALLIMAR_TRAY_MODULE, trayModuleEntryName);
    if (!entry) {
        QTextStream(stderr)
            << QStringLiteral("pallimar: ")
            << tr(QStringLiteral("instalacja jest niekompletna: %1"), storedAppLanguage()).arg(entry.error())
            << '\n';
        return 1;
    }
    // The lookup yields an untyped pointer, so the cast is right only while the module's function
    // matches TrayModuleEntry.
    return reinterpret_cast<TrayModuleEntry*>(*entry)(argc, argv);
}

} // namespace pallimar
