#pragma once

#include <QString>

namespace pallimar {

// The program's reverse-DNS identifier, fixed at build time (CMake cache variable
// PALLIMAR_BUNDLE_IDENTIFIER). It names the autostart entry and the keyring item.
QString bundleIdentifier();

} // namespace pallimar
