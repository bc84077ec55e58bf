#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pallimar {

// What the wallpaper's fourth column shows; the raw values are the stored "fourthColumnContent" setting.
enum class FourthColumnContent { text, calendar, both };

inline constexpr std::array allFourthColumnContents = {
    FourthColumnContent::text, FourthColumnContent::calendar, FourthColumnContent::both};

// Exactly "text", "calendar" or "both"; nothing for any other text, capitalised or empty included.
std::optional<FourthColumnContent> fourthColumnContent(QStringView rawValue);
QString rawValue(FourthColumnContent content);
// The string-table key of the menu item that chooses this content.
QString titleKey(FourthColumnContent content);

constexpr bool includesText(FourthColumnContent content) {
    return content != FourthColumnContent::calendar;
}
constexpr bool includesEvents(FourthColumnContent content) {
    return content != FourthColumnContent::text;
}

} // namespace pallimar
