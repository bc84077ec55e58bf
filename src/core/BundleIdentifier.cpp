/*
 * Turns the build-time macro PALLIMAR_BUNDLE_IDENTIFIER, a string literal, into a QString.
 */
#include "core/BundleIdentifier.h"

namespace pallimar {

QString bundleIdentifier() {
    return QStringLiteral(PALLIMAR_BUNDLE_IDENTIFIER);
}

} // namespace pallimar
