#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pallimar {

// The look of the wallpaper as the user chooses it. Each value has a persisted text form (the settings
// store keeps that text) and a display name, which is a key of the string table shown through `tr`.

enum class Appearance { Vivid, Light, Dark, Colorful };
enum class Highlight { Filled, Outline };

// Menu order.
inline constexpr std::array allAppearances{Appearance::Vivid, Appearance::Light, Appearance::Dark,
                                           Appearance::Colorful};
inline constexpr std::array allHighlights{Highlight::Filled, Highlight::Outline};

inline constexpr Appearance defaultAppearance = Appearance::Vivid;
inline constexpr Highlight defaultHighlight = Highlight::Filled;

QString rawValue(Appearance appearance);
QString rawValue(Highlight highlight);
const char* nameKey(Appearance appearance);
const char* nameKey(Highlight highlight);

// Exact, case-sensitive match of the persisted text; nothing for any other text, so each caller applies
// its own fallback (settings fall back to the default, the export command to vivid).
std::optional<Appearance> parseAppearance(QStringView raw);
std::optional<Highlight> parseHighlight(QStringView raw);

// A palette record. `hex` is the base colour as RRGGBB; it is empty for the seasonal palette, whose colour
// follows the month.
struct Palette {
    const char* id;
    const char* nameKey;
    const char* hex;
};

inline constexpr const char* seasonalPaletteId = "seasonal";
inline constexpr const char* defaultPaletteId = seasonalPaletteId;

// Menu order, seasonal first.
inline constexpr std::array<Palette, 13> palettes{{
    {"seasonal", "12 nastrojów roku", ""},
    {"sage", "Szałwia", "A8B39C"},
    {"sand", "Piasek", "D8BA85"},
    {"lavender", "Lawenda", "B39AC9"},
    {"ocean", "Ocean", "78B7D4"},
    {"rose", "Pudrowy róż", "D39EAA"},
    {"graphite", "Grafit", "939D9B"},
    {"retro-olive", "Retro · Oliwka", "5F7044"},
    {"retro-orange", "Retro · Pomarańcz", "E27D23"},
    {"retro-yellow", "Retro · Słoneczny żółty", "ECB920"},
    {"retro-ochre", "Retro · Ochra", "D19525"},
    {"retro-turquoise", "Retro · Turkus", "017F8D"},
    {"retro-petrol", "Retro · Petrol", "055169"},
}};

// The record whose id equals `id` exactly, or null.
const Palette* findPalette(QStringView id);

} // namespace pallimar
