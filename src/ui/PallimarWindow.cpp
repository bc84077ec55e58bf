#include "ui/PallimarWindow.h"

#include "core/SettingsStore.h"
#include "l10n/Translation.h"
#include "ui/SecondaryText.h"
#include "ui/WindowFront.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace pallimar {

namespace {

using Id = TrayEntry::Id;
using Kind = TrayEntry::Kind;

// Entries the menu shows only at times, such as while an update fails.
const QList<Id> occasional = {Id::desktopNote, Id::usersWallpaper, Id::showOurWallpaper, Id::error,
                              Id::settingsError};

// Plain text shows error messages and titles literally, so a `<` in them is not taken for markup.
// The word wrap makes the layout's height depend on its width, which `present` takes into account.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The menu's entries grouped as a settings window groups them: the look of the wallpaper, its fourth
// column, and the program itself.
const QList<QList<Id>> groups = {
    {Id::palette, Id::appearance, Id::highlight, Id::gradient, Id::grain, Id::readableText},
    {Id::fourthColumn, Id::customText, Id::googleCalendar, Id::calendars, Id::menuBarText},
    {Id::login, Id::language},
};

const QString noTrayKey =
    QStringLiteral("Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie.");
// GNOME alone shows no tray without an extension.
const QString noTrayOnGnomeKey =
    QStringLiteral("Nie znaleziono zasobnika systemowego, więc ustawienia są w tym oknie. "
                   "W GNOME dodaj rozszerzenie, które pokazuje ikony w zasobniku.");
const QString skipAtStartKey = QStringLiteral("Nie otwieraj tego okna przy starcie");

bool onGnome() {
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':'))
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Wide enough for the longest choices, never the whole screen.
int dialogWidth(QWidget& window) {
    // Texts just changed: the column's layout tells the window's layout its new size only once
    // events run, so both are brought up to date now.
    for (QLayout* layout : window.findChildren<QLayout*>())
        layout->activate();
    window.layout()->activate();
    return std::max(window.sizeHint().width(), window.fontMetrics().averageCharWidth() * 64);
}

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
    , notice_(plainLabel(this))
    , skipAtStart_(nullptr) {
    setObjectName(QStringLiteral("pallimarWindow"));
    QMap<Id, Kind> kinds;
    for (const TrayEntry& entry : tray_.entries())
        kinds.insert(entry.id, entry.kind);

    // One column of controls, centred: a tiling compositor that enlarges the window adds room around
    // it, not between the controls.
    auto* page = new QWidget(this);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    page->setMaximumWidth(fontMetrics().averageCharWidth() * 96);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(page, 0, Qt::AlignHCenter);
    outer->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    notice_->setVisible(false);
    layout->addWidget(notice_);

    // How the desktop shows the pictures, and a screen that keeps the user's own: text, not buttons.
    layout->addWidget(makeControl(Id::desktopNote, Kind::heading));
    layout->addWidget(makeControl(Id::usersWallpaper, Kind::heading));
    layout->addLayout(leading(makeControl(Id::showOurWallpaper, Kind::command)));
    addErrorEntry(layout, Id::error);
    addErrorEntry(layout, Id::settingsError);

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
            // Why the text cannot go into this panel.
            if (id == Id::menuBarText) {
                QLabel* reason = plainLabel(this);
                useSecondaryText(reason);
                details_.insert(id, reason);
                form->addRow(QString(), reason);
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

// The kind used here is final for the id: `refreshControl` casts the widget by the entry's kind
// without checking, so an entry whose kind changed later would be cast to the wrong class.
QWidget* PallimarWindow::makeControl(Id id, Kind kind) {
    QWidget* made = nullptr;
    switch (kind) {
    case Kind::choice: {
        auto* combo = new QComboBox(this);
        // `activated` reports a user's pick and stays silent when `refresh` sets the index, so
        // redrawing cannot start another change. The value is read at that moment, because a
        // refill may have replaced the items.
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
    case Kind::heading:
        made = plainLabel(this);
        break;
    case Kind::command: {
        auto* button = new QPushButton(this);
        // Push buttons in a dialog are auto-default otherwise, and Enter could press one of them,
        // even the one that quits.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { tray_.trigger(id); });
        made = button;
        break;
    }
    }
    controls_.insert(id, made);
    return made;
}

void PallimarWindow::addErrorEntry(QBoxLayout* layout, Id id) {
    layout->addLayout(leading(makeControl(id, Kind::command)));
    QLabel* reason = plainLabel(this);
    useSecondaryText(reason);
    details_.insert(id, reason);
    layout->addWidget(reason);
}

void PallimarWindow::refresh() {
    QSet<Id> shown;
    for (const TrayEntry& entry : tray_.entries()) {
        if (entry.id == Id::heading)
            setWindowTitle(entry.title);
        else
            refreshControl(entry);
        if (QLabel* reason = detail(entry.id)) {
            reason->setText(entry.detail);
            reason->setVisible(!entry.detail.isEmpty());
        }
        shown.insert(entry.id);
    }
    for (const Id id : occasional) {
        control(id)->setVisible(shown.contains(id));
        if (QLabel* reason = detail(id))
            reason->setVisible(shown.contains(id));
    }

    const QString language = tray_.language();
    notice_->setText(pallimar::tr(onGnome() ? noTrayOnGnomeKey : noTrayKey, language));
    skipAtStart_->setText(pallimar::tr(skipAtStartKey, language));
    skipAtStart_->setChecked(store_.boolean(Tray::skipWindowKey).value_or(false));
    if (placed_)
        growAroundCentre();
}

void PallimarWindow::growAroundCentre() {
    // A longer language needs more room: the window grows to both sides and keeps its place (the
    // layout alone would keep the left edge). It never shrinks here, so that it does not fight a
    // window manager that made it larger.
    const QRect before = geometry();
    const int width = std::max(dialogWidth(*this), before.width());
    const int height =
        std::max(layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height(),
                 before.height());
    QRect grown(QPoint(), QSize(width, height));
    grown.moveCenter(before.center());
    if (grown != geometry())
        setGeometry(grown);
}

void PallimarWindow::refreshControl(const TrayEntry& entry) {
    QWidget* widget = control(entry.id);
    if (!widget)
        return;
    // Screen readers read a control by its accessible name: the menu item's title.
    widget->setAccessibleName(entry.title);
    widget->setEnabled(entry.enabled);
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
    case Kind::heading:
        static_cast<QLabel*>(widget)->setText(entry.title);
        break;
    case Kind::command:
        static_cast<QPushButton*>(widget)->setText(entry.title);
        break;
    }
}

void PallimarWindow::setWithoutTray(bool withoutTray) {
    notice_->setVisible(withoutTray);
    // With a tray the window opens only when asked for: the choice would concern nothing.
    skipAtStart_->setVisible(withoutTray);
}

void PallimarWindow::present() {
    refresh();
    if (!placed_) {
        const int width = dialogWidth(*this);
        resize(width, layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height());
    }
    showInFront(*this, !placed_);
    placed_ = true;
}

} // namespace pallimar
