/*
 * Draws the desktop's calendars as a list of checkboxes and passes each click to the
 * DesktopCalendarList. The constructor lays out empty labels and an empty row layout; refresh
 * supplies the texts and rows, so it must run before there is anything to read. Nothing about the
 * selection is stored here: refresh reads the list anew, and a box finds its calendar through the
 * uid kept as its object name.
 */
#include "ui/DesktopCalendarsSection.h"

#include "desktopcalendars/DesktopCalendars.h"
#include "l10n/Translation.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace pallimar {
namespace {

const QString headingKey = QStringLiteral("Kalendarze pulpitu");
const QString descriptionKey =
    QStringLiteral("Kalendarze kont online i aplikacji kalendarza na tym komputerze. Zaznaczone są widoczne "
                   "na tapecie, gdy czwarta kolumna pokazuje wydarzenia.");
const QString emptyKey = QStringLiteral("Nie znaleziono kalendarzy pulpitu.");
const QString thisComputerKey = QStringLiteral("Na tym komputerze");

QLabel* wrappingLabel(QWidget* parent) {
    auto* made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    return made;
}

// A round swatch in the calendar's colour, as calendar apps mark their calendars.
QIcon swatch(const QString& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    // A colour that can't be parsed leaves the pixmap transparent but still 16 wide, so the name
    // beside it keeps its place. A valid one gives a circle 12 wide with a margin of 2 on each
    // side.
    const QColor fill = QColor::fromString(colour);
    if (fill.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(2, 2, 12, 12));
    }
    return QIcon(pixmap);
}

} // namespace

DesktopCalendarsSection::DesktopCalendarsSection(DesktopCalendarList& calendars, QWidget* parent)
    : CalendarsSection(parent)
    , calendars_(calendars)
    , heading_(wrappingLabel(this))
    , description_(wrappingLabel(this))
    , empty_(wrappingLabel(this))
    , rows_(new QVBoxLayout) {
    setObjectName(QStringLiteral("desktopCalendars"));
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    description_->setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading_);
    layout->addWidget(description_);
    // rows_ was made without a parent; adding it here hands it to the outer layout. Boxes added
    // later thus stay between the description and the empty note.
    layout->addLayout(rows_);
    layout->addWidget(empty_);
}

void DesktopCalendarsSection::refresh(const QString& language) {
    const auto text = [&language](const QString& key) { return pallimar::tr(key, language); };
    heading_->setText(text(headingKey));
    description_->setText(text(descriptionKey));
    empty_->setText(text(emptyKey));

    // Rows are reused in place: a click that hides a calendar redraws the section from within the
    // clicked box's own signal.
    const QList<DesktopCalendar> calendars = calendars_.calendars();
    // Boxes match calendars by position, so the surplus goes from the end: with 5 boxes and 3
    // calendars the last two go and the first three are filled again below.
    while (boxes_.size() > calendars.size()) {
        QCheckBox* surplus = boxes_.takeLast();
        // Hidden at once, because deleteLater waits for the event loop. Deleting directly could
        // destroy the very box whose clicked signal is still running.
        surplus->hide();
        surplus->deleteLater();
    }
    while (boxes_.size() < calendars.size()) {
        auto* box = new QCheckBox(this);
        // The uid is read at the click, not captured, since a reused box may stand for another
        // calendar by then. clicked comes only from the user: the setChecked below doesn't emit
        // it, so a redraw never writes back to the list.
        connect(box, &QCheckBox::clicked, this,
                [this, box](bool checked) { calendars_.setShown(box->objectName(), checked); });
        rows_->addWidget(box);
        boxes_.append(box);
    }
    for (qsizetype i = 0; i < calendars.size(); ++i) {
        const DesktopCalendar& calendar = calendars[i];
        const QString account = calendar.account.isEmpty() ? text(thisComputerKey) : calendar.account;
        // Text, never a keyboard mnemonic: a literal "&" is written "&&".
        QString shown = calendar.name + QStringLiteral(" — ") + account;
        QCheckBox* box = boxes_[i];
        box->setObjectName(calendar.uid);
        box->setText(shown.replace(u'&', QStringLiteral("&&")));
        box->setIcon(swatch(calendar.colour));
        box->setChecked(calendar.shown);
    }
    empty_->setVisible(calendars.isEmpty());
}

} // namespace pallimar
