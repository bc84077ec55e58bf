#include "ui/PallimarWindow.h"

#include "core/SettingsStore.h"
#include "l10n/Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace pallimar {

namespace {

using Id = TrayEntry::Id;
using Kind = TrayEntry::Kind;

// The menu's entries grouped as a settings window groups them: the look of the wallpaper, its fourth
// column, and the program itself.
const QList<QList<Id>> groups = {
    {Id::palette, Id::appearance, Id::highlight, Id::gradient, Id::grain},
    {Id::fourthColumn, Id::customText, Id::googleCalendar, Id::menuBarText},
    {Id::login, Id::language},
};

const QString noTrayKey =
    QStringLiteral("Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie. "
                   "W GNOME dodaj rozszerzenie, które pokazuje ikony w zasobniku.");
const QString skipAtStartKey = QStringLiteral("Nie otwieraj przy starcie");

QFrame* line(QWidget* parent) {
    auto* made = new QFrame(parent);
    made->setFrameShape(QFrame::HLine);
    made->setFrameShadow(QFrame::Sunken);
    return made;
}

// A button as wide as its text, at the start of its row.
QLayout* leading(QWidget* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch();
    return row;
}

} // namespace

PallimarWindow::PallimarWindow(Tray& tray, SettingsStore& store, QWidget* parent)
    : QDialog(parent)
    , tray_(tray)
    , store_(store)
    , notice_(new QLabel(this))
    , errorText_(new QLabel(this))
    , skipAtStart_(nullptr) {
    setObjectName(QStringLiteral("pallimarWindow"));
    QMap<Id, Kind> kinds{{Id::error, Kind::command}};
    for (const TrayEntry& entry : tray_.entries())
        kinds.insert(entry.id, entry.kind);

    auto* layout = new QVBoxLayout(this);
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setVisible(false);
    layout->addWidget(notice_);

    // How the desktop shows the pictures, where that needs saying: text, not a button.
    auto* desktopNote = new QLabel(this);
    desktopNote->setWordWrap(true);
    desktopNote->setTextFormat(Qt::PlainText);
    desktopNote->setVisible(false);
    controls_.insert(Id::desktopNote, desktopNote);
    layout->addWidget(desktopNote);

    // While an update fails: the reason, and the entry that shows its details.
    errorText_->setWordWrap(true);
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setForegroundRole(QPalette::PlaceholderText);
    layout->addLayout(leading(makeControl(Id::error, Kind::command)));
    layout->addWidget(errorText_);

    // One form for all groups, so that labels and fields line up across them.
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const QList<Id>& group : groups) {
        for (const Id id : group) {
            QWidget* made = makeControl(id, kinds.value(id));
            if (kinds.value(id) == Kind::choice) {
                auto* label = new QLabel(this);
                label->setBuddy(made);
                labels_.insert(id, label);
                form->addRow(label, made);
            } else if (kinds.value(id) == Kind::command) {
                form->addRow(QString(), leading(made));
            } else {
                form->addRow(QString(), made);
            }
        }
        form->addRow(line(this));
    }
    layout->addLayout(form);

    skipAtStart_ = new QCheckBox(this);
    connect(skipAtStart_, &QCheckBox::clicked, this,
            [this](bool checked) { store_.setBoolean(Tray::skipWindowKey, checked); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(skipAtStart_);
    bottom->addStretch();
    bottom->addWidget(makeControl(Id::quit, Kind::command));
    layout->addLayout(bottom);
    refresh();
}

QWidget* PallimarWindow::makeControl(Id id, Kind kind) {
    QWidget* made = nullptr;
    switch (kind) {
    case Kind::choice: {
        auto* combo = new QComboBox(this);
        connect(combo, &QComboBox::activated, this,
                [this, id, combo](int index) { tray_.choose(id, combo->itemData(index).toString()); });
        made = combo;
        break;
    }
    case Kind::toggle: {
        auto* box = new QCheckBox(this);
        connect(box, &QCheckBox::clicked, this, [this, id] { tray_.trigger(id); });
        made = box;
        break;
    }
    case Kind::command:
    case Kind::heading: {
        auto* button = new QPushButton(this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { tray_.trigger(id); });
        made = button;
        break;
    }
    }
    controls_.insert(id, made);
    return made;
}

void PallimarWindow::refresh() {
    const QList<TrayEntry> entries = tray_.entries();
    bool failing = false;
    bool noted = false;
    for (const TrayEntry& entry : entries) {
        if (entry.id == Id::heading)
            setWindowTitle(entry.title);
        else
            refreshControl(entry);
        if (entry.id == Id::error) {
            failing = true;
            errorText_->setText(entry.detail);
        }
        noted = noted || entry.id == Id::desktopNote;
    }
    control(Id::desktopNote)->setVisible(noted);
    control(Id::error)->setVisible(failing);
    errorText_->setVisible(failing);

    const QString language = tray_.language();
    notice_->setText(pallimar::tr(noTrayKey, language));
    skipAtStart_->setText(pallimar::tr(skipAtStartKey, language));
    skipAtStart_->setChecked(store_.boolean(Tray::skipWindowKey).value_or(false));
}

void PallimarWindow::refreshControl(const TrayEntry& entry) {
    QWidget* widget = control(entry.id);
    if (!widget)
        return;
    // Screen readers read a control by its accessible name: the menu item's title.
    widget->setAccessibleName(entry.title);
    switch (entry.kind) {
    case Kind::choice: {
        auto* combo = static_cast<QComboBox*>(widget);
        labels_.value(entry.id)->setText(entry.title);
        // Refilled only when the options changed (a new language): an open list stays as it is.
        bool same = combo->count() == entry.choices.size();
        for (int i = 0; same && i < combo->count(); ++i)
            same =
                combo->itemText(i) == entry.choices[i].title && combo->itemData(i) == entry.choices[i].value;
        if (!same) {
            combo->clear();
            for (const TrayEntry::Choice& choice : entry.choices)
                combo->addItem(choice.title, choice.value);
        }
        combo->setCurrentIndex(combo->findData(entry.current));
        break;
    }
    case Kind::toggle: {
        auto* box = static_cast<QCheckBox*>(widget);
        box->setText(entry.title);
        box->setChecked(entry.checked);
        break;
    }
    case Kind::command:
    case Kind::heading:
        if (entry.id == Id::desktopNote)
            static_cast<QLabel*>(widget)->setText(entry.title);
        else
            static_cast<QPushButton*>(widget)->setText(entry.title);
        break;
    }
}

void PallimarWindow::setNoTrayNoticeVisible(bool visible) {
    notice_->setVisible(visible);
}

void PallimarWindow::present() {
    refresh();
    if (!placed_) {
        // Dialog-sized: room for the longest choices, never the whole screen.
        const int width = std::max(sizeHint().width(), fontMetrics().averageCharWidth() * 64);
        resize(width, layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height());
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        placed_ = true;
    }
    show();
    // A tray program has no window in front to hand over from: ask for the window to come forward.
    raise();
    activateWindow();
}

} // namespace pallimar
