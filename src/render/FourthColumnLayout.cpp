/*
 * Turns the fourth column's content setting into scene items: wrapped custom text first, then a
 * time and a title for each event shown, then a line for the events left out. Whether any text
 * remains after cleaning decides where the event rows start and how many are shown, so cleaning
 * comes before both. Each item carries the caller's clip.
 */
#include "render/FourthColumnLayout.h"

#include "render/CustomText.h"
#include "render/TextLayout.h"

#include "l10n/Translation.h"

namespace pallimar {

namespace {

constexpr double columnLeft = 1131;
constexpr double rowPitch = 44;
constexpr QRectF customTextBox(1131, 234, 259, 100);
constexpr FontSpec textFont{12, FontWeight::Medium};
constexpr FontSpec overflowFont{11, FontWeight::Regular};

// A title is one paragraph in its box: line breaks and tabs from the calendar only read as spaces.
QString paragraph(QString title) {
    for (QChar& ch : title)
        if (ch == u'\r' || ch == u'\n' || ch == u'\t')
            ch = u' ';
    return title;
}

QString timeLabel(const AgendaEvent& event, const LayoutInput& input) {
    // Returns before `start` is read, so an all-day event never goes through the zone conversion.
    if (event.allDay)
        return tr(QStringLiteral("Cały dzień"), input.language);
    return event.start.toTimeZone(input.timeZone).toString(QStringLiteral("HH:mm"));
}

void add(Scene& scene, SceneRole role, SceneText text, const QRectF& clip) {
    scene.items.append(SceneItem{role, std::move(text), 1.0, clip});
}

} // namespace

void layoutFourthColumn(Scene& scene, const LayoutInput& input, const QRectF& clip) {
    const QString text = cleanCustomText(input.customText);
    const bool showsText = includesText(input.fourthContent);
    if (showsText)
        for (SceneText& line : linesInBox(text, textFont, customTextBox, Wrap::Anywhere))
            add(scene, SceneRole::CustomText, std::move(line), clip);
    if (!includesEvents(input.fourthContent))
        return;

    // Text that is switched off, or empty once cleaned, takes no room, and the agenda moves up to
    // the top of the text box.
    const bool belowText = showsText && !text.isEmpty();
    const double top = belowText ? 350 : 234;
    // With text, five rows start at 350, 394, 438, 482 and 526, and the overflow line goes to 570.
    // Without it, six rows run from 234 to 454, with the overflow line at 498.
    const qsizetype rows = std::min<qsizetype>(input.events.size(), belowText ? 5 : 6);
    for (qsizetype i = 0; i < rows; ++i) {
        const AgendaEvent& event = input.events[i];
        const double rowTop = top + rowPitch * double(i);
        add(scene, SceneRole::TimeLabel,
            lineAt(timeLabel(event, input), textFont, QPointF(columnLeft, rowTop)), clip);
        const QString title =
            event.title.isEmpty() ? tr(QStringLiteral("Bez tytułu"), input.language) : paragraph(event.title);
        // The right edge, 1210 + 180 = 1390, matches that of the custom text box.
        for (SceneText& line :
             linesInBox(title, textFont, QRectF(1210, rowTop, 180, 32), Wrap::WordsThenTail))
            add(scene, SceneRole::Title, std::move(line), clip);
    }
    if (input.events.size() > rows) {
        const QString more = moreEventsText(input.events.size() - rows, input.language);
        add(scene, SceneRole::Overflow,
            lineAt(more, overflowFont, QPointF(columnLeft, top + rowPitch * double(rows))), clip);
    }
}

} // namespace pallimar
