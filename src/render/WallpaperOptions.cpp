/*
 * Translates option values to their persisted texts and display-name keys, and looks palettes up
 * by id. Each enum has one table that serves both directions, so a text from rawValue parses back
 * to the same value. A new enumerator needs a row here as well as its place in the menu order.
 */
#include "render/WallpaperOptions.h"

namespace pallimar {

namespace {

// Changing a `raw` text makes settings already stored with the old one unreadable; `key` can
// change without touching them.
struct AppearanceText {
    Appearance value;
    const char* raw;
    const char* key;
};
constexpr std::array<AppearanceText, 4> appearanceTexts{{
    {Appearance::Vivid, "vivid", "Premium"},
    {Appearance::Light, "light", "Jasna"},
    {Appearance::Dark, "dark", "Ciemna"},
    {Appearance::Colorful, "colorful", "Kolorowa"},
}};

struct HighlightText {
    Highlight value;
    const char* raw;
    const char* key;
};
constexpr std::array<HighlightText, 2> highlightTexts{{
    {Highlight::Filled, "filled", "Delikatne wypełnienie"},
    {Highlight::Outline, "outline", "Tylko obrys"},
}};

// Returns a reference into `table`, so the table must outlive the result; the ones used here are
// static.
template <typename Table, typename Value> const auto& entryFor(const Table& table, Value value) {
    for (const auto& entry : table)
        if (entry.value == value)
            return entry;
    return table.front(); // unreachable: every enumerator has a row
}

// "vivid" gives Appearance::Vivid, while "Vivid" or an empty text matches no row and gives
// nothing.
template <typename Table> auto parse(const Table& table, QStringView raw) {
    std::optional<decltype(table.front().value)> found;
    for (const auto& entry : table)
        if (raw == QLatin1StringView(entry.raw))
            found = entry.value;
    return found;
}

} // namespace

QString rawValue(Appearance appearance) {
    return QString::fromLatin1(entryFor(appearanceTexts, appearance).raw);
}
QString rawValue(Highlight highlight) {
    return QString::fromLatin1(entryFor(highlightTexts, highlight).raw);
}
const char* nameKey(Appearance appearance) {
    return entryFor(appearanceTexts, appearance).key;
}
// Keys can hold letters outside Latin-1, such as the ł here, so they must not be decoded the way
// rawValue decodes its texts.
const char* nameKey(Highlight highlight) {
    return entryFor(highlightTexts, highlight).key;
}

std::optional<Appearance> parseAppearance(QStringView raw) {
    return parse(appearanceTexts, raw);
}
std::optional<Highlight> parseHighlight(QStringView raw) {
    return parse(highlightTexts, raw);
}

// The result points into the static palette array: it stays valid for the whole run and must not
// be deleted.
const Palette* findPalette(QStringView id) {
    for (const Palette& palette : palettes)
        if (id == QLatin1StringView(palette.id))
            return &palette;
    return nullptr;
}

} // namespace pallimar
