/*
 * Shows the state of the Google connection and lets the user choose calendars. The constructor
 * places the widgets at fixed positions; refresh then fills in texts and button states from the
 * controller, and rebuilds the checkboxes only when the list's signature has changed. Ticks live
 * in the boxes alone until save hands them to the controller. The controller is held by a plain
 * pointer, so whoever replaces it must call setController before destroying the old one.
 */
#include "ui/GoogleCalendarWindow.h"

#include "google/GoogleCalendarController.h"
#include "l10n/ErrorText.h"
#include "l10n/Translation.h"
#include "ui/SecondaryText.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>

#include <algorithm>

namespace pallimar {
namespace {

using State = GoogleCalendarController::State;

const QString headingKey = QStringLiteral("Dzisiejsze wydarzenia");
const QString descriptionKey = QStringLiteral(
    "Wybierz kalendarze widoczne na tapecie. Dostęp jest tylko do odczytu. Lista odświeża się co "
    "2 minuty. Tytuły wydarzeń będą widoczne na pulpicie.");
const QString noAccountKey = QStringLiteral("Konto Google nie jest połączone.");
const QString chooseClientFileKey = QStringLiteral("Wybierz plik klienta…");
const QString clientFileDialogKey = QStringLiteral("Wybierz plik klienta OAuth Google");

// The list's rows: 30 apart, the first 4 below the top, never fewer than a full view of them.
constexpr int documentWidth = 468;
constexpr int minimumDocumentHeight = 194;
constexpr int rowPitch = 30;
constexpr int rowHeight = 26;

// The layout is measured from the bottom-left corner of the content; Qt measures from the top-left.
QRect frame(int x, int yFromBottom, int width, int height) {
    // A Qt rectangle starts at its top edge, so the height is subtracted too: an item 20 from the
    // bottom and 32 high gets its top at contentHeight - 52.
    return QRect(x, GoogleCalendarWindow::contentHeight - yFromBottom - height, width, height);
}

// The design's sizes are points on a desktop whose body text is 13 points: each label keeps its
// proportion to the desktop's own font, so a larger desktop font gives larger labels.
constexpr qreal designBodyPoints = 13;

QLabel* label(QWidget* parent, const QRect& geometry, qreal designPoints, bool wraps) {
    auto* made = new QLabel(parent);
    made->setGeometry(geometry);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(wraps);
    made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = made->font();
    // With a 10 point desktop font, a design size of 18 becomes 10 * 18 / 13, about 13.8 points.
    // The label's own font is the starting point, so this must run only once per label.
    font.setPointSizeF(font.pointSizeF() * designPoints / designBodyPoints);
    made->setFont(font);
    return made;
}

// Shows `text` on `button`, shortened with an ellipsis where the desktop's font makes it wider than
// the button; the whole text stays the button's tooltip and the name a screen reader reads.
void setFittingText(QAbstractButton* button, const QString& text) {
    // Text, never a keyboard mnemonic: a literal "&" is written "&&".
    const auto shown = [](QString literal) { return literal.replace(u'&', QStringLiteral("&&")); };
    button->setAccessibleName(text);
    // The whole text goes on first, because sizeHint measures what the button shows now. The
    // button must already have its final width.
    button->setText(shown(text));
    const int overflow = button->sizeHint().width() - button->width();
    // Cleared when the text fits, since the same button is filled again at each refresh and may
    // have had a longer text before.
    button->setToolTip(overflow > 0 ? text : QString());
    if (overflow > 0) {
        const QFontMetrics metrics = button->fontMetrics();
        // The overflow is taken off the text alone, as padding and any tick box keep their size.
        // If the text is 220 wide, the hint 260 and the button 235, the overflow is 25 and the
        // text gets 195. Shortening comes before the doubling of "&", so a pair is never cut in
        // half.
        const int room = metrics.horizontalAdvance(text) - overflow;
        button->setText(shown(metrics.elidedText(text, Qt::ElideRight, room)));
    }
}

QPushButton* button(QWidget* parent, const QRect& geometry) {
    auto* made = new QPushButton(parent);
    made->setGeometry(geometry);
    return made;
}

// A QSet has no dependable order. Sorting makes equal selections give equal lists, which the
// comparison of signatures in refresh relies on.
QStringList sortedIDs(const QSet<QString>& ids) {
    QStringList list(ids.begin(), ids.end());
    std::ranges::sort(list, {}, [](const QString& id) { return id.toUtf8(); });
    return list;
}

} // namespace

GoogleCalendarWindow::GoogleCalendarWindow(GoogleCalendarController& calendar,
                                           std::function<QString()> language, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , calendar_(&calendar)
    , language_(std::move(language)) {
    // There is no layout to move the widgets, so their fixed frames hold only while the window
    // keeps this size.
    setFixedSize(contentWidth, contentHeight);

    QLabel* heading = label(this, frame(24, 443, 492, 25), 18, false);
    heading->setObjectName(QStringLiteral("title"));
    QFont medium = heading->font();
    medium.setWeight(QFont::Medium);
    heading->setFont(medium);
    statusLabel_ = label(this, frame(24, 383, 492, 50), 12, true);
    QLabel* description = label(this, frame(24, 325, 492, 54), 11, true);
    description->setObjectName(QStringLiteral("description"));
    useSecondaryText(description);
    connectButton_ = button(this, frame(20, 284, 235, 32));
    cancelButton_ = button(this, frame(263, 284, 252, 32));
    // In the cancel button's place: a sign-in is never running while Google is unconfigured.
    clientFileButton_ = button(this, frame(263, 284, 252, 32));
    list_ = new QScrollArea(this);
    list_->setGeometry(frame(24, 72, 492, 196));
    list_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The boxes take the focus, not the frame around them.
    list_->setFocusPolicy(Qt::NoFocus);
    reloadButton_ = button(this, frame(20, 20, 230, 32));
    saveButton_ = button(this, frame(271, 20, 248, 32));

    connect(connectButton_, &QPushButton::clicked, this, &GoogleCalendarWindow::connectionAction);
    connect(cancelButton_, &QPushButton::clicked, this, &GoogleCalendarWindow::cancelAction);
    connect(clientFileButton_, &QPushButton::clicked, this, &GoogleCalendarWindow::chooseClientFile);
    connect(reloadButton_, &QPushButton::clicked, this, &GoogleCalendarWindow::reload);
    connect(saveButton_, &QPushButton::clicked, this, &GoogleCalendarWindow::save);
    // Closing this way saves nothing, but the window is only hidden: its boxes keep their ticks
    // and show them again when it is reopened, unless the signature has changed meanwhile.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
    // A member rather than a direct call, so that another way of picking a file can be put in its
    // place. A cancelled dialog returns an empty path, which becomes nullopt.
    pickClientFile = [this]() -> std::optional<QString> {
        const QString path =
            QFileDialog::getOpenFileName(this, pallimar::tr(clientFileDialogKey, language_()),
                                         QDir::homePath(), QStringLiteral("JSON (*.json)"));
        return path.isEmpty() ? std::nullopt : std::optional(path);
    };
    refresh();
}

void GoogleCalendarWindow::setController(GoogleCalendarController& calendar) {
    calendar_ = &calendar;
    // The error belonged to an attempt made under the previous controller. Clearing the signature
    // forces a rebuild in refresh, because a real signature always ends in "true" or "false" and
    // so is never empty.
    clientFileError_.reset();
    listSignature_.clear();
    refresh();
}

void GoogleCalendarWindow::refresh() {
    const QString language = language_();
    const auto text = [&language](const QString& key) { return pallimar::tr(key, language); };
    const State state = calendar_->state();
    const bool connected = state == State::connected;

    setWindowTitle(text(QStringLiteral("Kalendarz Google")));
    findChild<QLabel*>(QStringLiteral("title"))->setText(text(headingKey));
    findChild<QLabel*>(QStringLiteral("description"))->setText(text(descriptionKey));
    list_->setAccessibleName(text(headingKey));
    list_->setAccessibleDescription(text(descriptionKey));
    // A failed client file takes precedence over the controller's message, and stays through later
    // refreshes until another attempt or a new controller replaces it.
    if (clientFileError_)
        statusLabel_->setText(describe(*clientFileError_, language));
    else
        statusLabel_->setText(calendar_->messageKey().isEmpty() ? text(noAccountKey)
                                                                : calendar_->message(language));

    setFittingText(connectButton_, text(connected ? QStringLiteral("Odłącz konto Google")
                                                  : QStringLiteral("Połącz z Google")));
    // Off while a sign-in is running and while Google is unconfigured; only the connected and
    // disconnected states have an action behind this button.
    connectButton_->setEnabled(connected || state == State::disconnected);
    setFittingText(cancelButton_, text(QStringLiteral("Anuluj logowanie")));
    cancelButton_->setVisible(state == State::connecting);
    setFittingText(clientFileButton_, text(chooseClientFileKey));
    clientFileButton_->setVisible(state == State::unconfigured && useClientFile);
    // While the list is loading, saving is off too, so that a selection isn't taken from boxes
    // that may be about to be replaced.
    const bool listUsable = connected && !calendar_->loadingCalendars();
    setFittingText(reloadButton_, text(QStringLiteral("Odśwież listę kalendarzy")));
    reloadButton_->setEnabled(listUsable);
    setFittingText(saveButton_, text(QStringLiteral("Zapisz wybór")));
    saveButton_->setEnabled(listUsable);

    // The boxes are the user's unsaved edit: only a different list, selection or connection replaces them.
    const QString signature = listSignature();
    if (signature == listSignature_)
        return;
    listSignature_ = signature;
    rebuildList();
}

// Compared only for equality, never parsed. One calendar with id "a" and title "Work", selected
// and connected, gives "a|Worka|true"; no calendars, no selection and no connection give "|false".
// Titles are included so that a renamed calendar also redraws the list.
QString GoogleCalendarWindow::listSignature() const {
    QStringList rows;
    for (const GoogleCalendarEntry& entry : calendar_->calendars())
        rows.append(entry.id + u'|' + entry.title());
    return rows.join(u'\n') + sortedIDs(calendar_->selectedIDs()).join(u'|') + u'|' +
           (calendar_->connected() ? QStringLiteral("true") : QStringLiteral("false"));
}

void GoogleCalendarWindow::rebuildList() {
    const QList<GoogleCalendarEntry>& calendars = calendar_->calendars();
    auto* document = new QWidget;
    // Six rows need 6 * 30 + 12 = 192 and still fit the minimum of 194; a seventh makes it 222,
    // and the list scrolls.
    document->setFixedSize(
        documentWidth, std::max(minimumDocumentHeight, rowPitch * static_cast<int>(calendars.size()) + 12));
    // These pointers lead to boxes inside the old document, which setWidget deletes below, so they
    // are dropped first.
    boxes_.clear();
    for (qsizetype i = 0; i < calendars.size(); ++i) {
        const GoogleCalendarEntry& entry = calendars[i];
        auto* box = new QCheckBox(document);
        // The geometry comes before the text, because setFittingText shortens the title to the
        // box's width. 12 on each side of 444 fills the document's 468.
        box->setGeometry(12, rowPitch * static_cast<int>(i) + 4, 444, rowHeight);
        setFittingText(box, entry.title());
        // save reads the calendar's id back from the object name; the visible title may be
        // shortened and isn't used to identify it.
        box->setObjectName(entry.id);
        box->setChecked(calendar_->selectedIDs().contains(entry.id));
        box->setEnabled(calendar_->connected());
        boxes_.append(box);
    }
    // The scroll area deletes the document it showed before.
    list_->setWidget(document);
    // Tab goes through the window in reading order, the boxes between the two rows of buttons.
    setTabOrder(cancelButton_, clientFileButton_);
    QWidget* previous = clientFileButton_;
    // Each box is chained to the one before it. With boxes A and B the order is cancel, client
    // file, A, B, reload, save; with no boxes, reload directly follows the client file button.
    for (QCheckBox* box : std::as_const(boxes_)) {
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, reloadButton_);
    setTabOrder(reloadButton_, saveButton_);
}

void GoogleCalendarWindow::present() {
    refresh();
    // Centres the window in the part of the screen that panels leave free. Without a primary
    // screen the position is left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // A tray program has no window in front to hand over from: ask for the window to come forward.
    raise();
    activateWindow();
    // Asked for last, so the window already stands with the list known so far. A changed list
    // appears at the next refresh.
    calendar_->reloadCalendars();
}

void GoogleCalendarWindow::connectionAction() {
    // The choice follows the controller's state at the click, not the label, which dates from the
    // last refresh.
    if (calendar_->connected())
        calendar_->disconnect();
    else
        calendar_->connect(language_());
}

void GoogleCalendarWindow::cancelAction() {
    calendar_->cancelLogin();
}

void GoogleCalendarWindow::chooseClientFile() {
    if (calendar_->state() != State::unconfigured || !useClientFile)
        return;
    const std::optional<QString> path = pickClientFile();
    if (!path)
        return;
    // A successful call may already have run setController on this window, so calendar_ can point
    // to another controller afterwards. The error is therefore set only after the call returns,
    // and the refresh reads whichever controller is current.
    const Status used = useClientFile(*path);
    clientFileError_ = used ? std::nullopt : std::optional(used.error());
    refresh();
}

void GoogleCalendarWindow::reload() {
    calendar_->reloadCalendars();
}

void GoogleCalendarWindow::save() {
    // The whole selection is passed, not the changes to it: with nothing ticked, select gets an
    // empty set. Boxes without an id are left out, as they name no calendar.
    QSet<QString> chosen;
    for (const QCheckBox* box : std::as_const(boxes_))
        if (box->isChecked() && !box->objectName().isEmpty())
            chosen.insert(box->objectName());
    calendar_->select(chosen);
    close();
}

} // namespace pallimar
