#pragma once

namespace pallimar {

// The desktop's colour-scheme preference, as the freedesktop appearance settings name it.
enum class ColorScheme { noPreference, dark, light };

// What the desktop asks of the look of things: a light or dark style, and more contrast.
struct DesktopStyle {
    ColorScheme colorScheme = ColorScheme::noPreference;
    bool highContrast = false;

    friend bool operator==(const DesktopStyle&, const DesktopStyle&) = default;
};

} // namespace pallimar
