/*
 * Maps the column choice to its stored text and to its menu title key. Parsing compares the input
 * with `rawValue` for each listed choice, so the stored spellings exist in one place.
 */
#include "calendar/FourthColumnContent.h"

namespace pallimar {

std::optional<FourthColumnContent> fourthColumnContent(QStringView raw) {
    for (FourthColumnContent content : allFourthColumnContents)
        if (raw == rawValue(content))
            return content;
    return std::nullopt;
}

QString rawValue(FourthColumnContent content) {
    switch (content) {
    case FourthColumnContent::text:
        return QStringLiteral("text");
    case FourthColumnContent::calendar:
        return QStringLiteral("calendar");
    case FourthColumnContent::both:
        return QStringLiteral("both");
    }
    // Neither switch has a default, so compilers can warn about an unhandled enumerator; arriving
    // here with another value is undefined behaviour.
    Q_UNREACHABLE();
}

QString titleKey(FourthColumnContent content) {
    switch (content) {
    case FourthColumnContent::text:
        return QStringLiteral("Własny tekst");
    case FourthColumnContent::calendar:
        return QStringLiteral("Dzisiejsze wydarzenia");
    case FourthColumnContent::both:
        return QStringLiteral("Własny tekst + wydarzenia");
    }
    Q_UNREACHABLE();
}

} // namespace pallimar
