#pragma once

#include <QString>

namespace pallimar {

// The program's reverse-DNS identifier, fixed at build time (CMake cache variable
// PALLIMAR_BUNDLE_IDENTIFIER). It names the autostart entry and the keyring item.
QString bundleIdentifier();

// The program's name as people read it (in the startup list, a tray's list of items), the same in
// every language.
inline QString programName() {
    return QStringLiteral("Pallimar");
}

} // namespace pallimar
