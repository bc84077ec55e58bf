#pragma once

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>

namespace pallimar {

// The wallpaper's foreground as decided by the layout, in design-canvas units (1600 x 1000, origin
// top-left, y down). Nothing in here knows about pixels: the painter maps the canvas onto the bitmap.

enum class FontWeight { UltraLight, Light, Regular, Medium };

struct FontSpec {
    double size = 12; // line-box size in design units
    FontWeight weight = FontWeight::Regular;

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// What an item is for; lets the painter stay generic and lets checks find an item without counting.
enum class SceneRole {
    Rule,
    Year,
    MonthName,
    WeekdayName,
    Numeral,
    CustomText,
    TimeLabel,
    Title,
    Overflow,
    Header,
    Day,
    DayHighlight,
};

// One line of text. `box` is its measured line box (top-left at the position the layout chose);
// `baseline` the design y of its baseline.
struct SceneText {
    QString text;
    QRectF box;
    double baseline = 0;
    FontSpec font;
};

struct SceneLine {
    QLineF line;
    double width = 1;
};

// A circle inscribed in `bounds`, filled or stroked with `strokeWidth`.
struct SceneCircle {
    QRectF bounds;
    bool filled = true;
    double strokeWidth = 0;
};

struct SceneItem {
    SceneRole role;
    std::variant<SceneText, SceneLine, SceneCircle> shape;
    double alpha = 1;           // replaces the ink's alpha
    std::optional<QRectF> clip; // nothing outside it is drawn

    const SceneText* text() const { return std::get_if<SceneText>(&shape); }
};

struct Scene {
    QList<SceneItem> items; // in drawing order
};

} // namespace pallimar
