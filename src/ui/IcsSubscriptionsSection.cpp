/*
 * Draws the ICS subscriptions as a list, takes additions and removals from the user, and builds
 * the objects that do the work behind them. `forThisProgram` creates the subscriptions with their
 * clock, scheduler, network and keyring, and registers a factory that makes the section on
 * request. The section keeps no data of its own beyond the language: `refresh` redraws the rows
 * from `statuses()`, and each row carries its subscription's id, by which a removal finds its
 * target. `refresh` has to run once before the section is usable, since it fills in the texts and
 * the language the dialogs use.
 */
#include "ui/IcsSubscriptionsSection.h"

#include "app/App.h"
#include "app/Folders.h"
#include "calendar/SystemClock.h"
#include "core/BundleIdentifier.h"
#include "core/QtScheduler.h"
#include "l10n/ErrorText.h"
#include "l10n/Translation.h"
#include "subscriptions/IcsAddressKeyring.h"
#include "subscriptions/IcsSubscriptions.h"
#include "ui/CalendarsFeature.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pallimar {
namespace {

// The Polish text is itself the key given to the translation lookup, so rewording it here also
// changes what is looked up.
const QString headingKey = QStringLiteral("Subskrybowane kalendarze");
const QString descriptionKey =
    QStringLiteral("Kalendarze publikowane pod adresem ICS (webcal). Adres jest tajny — kto go zna, widzi "
                   "kalendarz — więc aplikacja trzyma go w pęku kluczy.");

// A bare `tr` inside a QObject's member function means QObject::tr; going through this free
// function reaches the program's own lookup instead.
QString text(const QString& key, const QString& language) {
    return pallimar::tr(key, language);
}

// The second line of a row. Three states return their text directly; `failed` leaves the switch,
// because its text is put together from the error and, when an earlier download is still there, a
// sentence saying that this copy is shown.
QString statusText(const IcsSubscriptionStatus& status, const QString& language) {
    using State = IcsSubscriptionStatus::State;
    switch (status.state) {
    case State::waiting:
        return text(QStringLiteral("Czeka na pobranie"), language);
    case State::downloading:
        return text(QStringLiteral("Pobieranie…"), language);
    case State::current:
        // Translations of this text must keep %1, where the time goes, converted to local time and
        // written in the short format of the chosen language.
        return text(QStringLiteral("Zaktualizowano %1"), language)
            .arg(QLocale(language).toString(status.updated.toLocalTime(), QLocale::ShortFormat));
    case State::failed:
        break;
    }
    QString shown = status.error ? describe(*status.error, language) : QString();
    if (status.hasCopy)
        shown += u' ' + text(QStringLiteral("Pokazywana jest ostatnia pobrana kopia."), language);
    return shown;
}

} // namespace

// Leaves the labels and buttons without text; `refresh` supplies it, so a change of language needs
// no new section.
IcsSubscriptionsSection::IcsSubscriptionsSection(IcsSubscriptions& subscriptions, QWidget* parent)
    : CalendarsSection(parent)
    , subscriptions_(subscriptions)
    , heading_(new QLabel(this))
    , description_(new QLabel(this))
    , list_(new QListWidget(this))
    , add_(new QPushButton(this))
    , remove_(new QPushButton(this)) {
    setObjectName(QStringLiteral("calendarSubscriptions"));
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    for (QLabel* label : {heading_, description_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    description_->setForegroundRole(QPalette::PlaceholderText);
    list_->setWordWrap(true);
    list_->setSpacing(3);
    list_->setIconSize(QSize(20, 20));
    list_->setMinimumHeight(90);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->addWidget(heading_);
    layout->addWidget(description_);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this, &IcsSubscriptionsSection::askForSubscription);
    connect(remove_, &QPushButton::clicked, this, &IcsSubscriptionsSection::removeSelected);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { remove_->setEnabled(!list_->selectedItems().isEmpty()); });
}

void IcsSubscriptionsSection::refresh(const QString& language) {
    language_ = language;
    heading_->setText(text(headingKey, language));
    description_->setText(text(descriptionKey, language));
    add_->setText(text(QStringLiteral("Dodaj…"), language));
    remove_->setText(text(QStringLiteral("Usuń"), language));

    // Read before `clear`, which deletes the items. The id is remembered rather than the row
    // number, so the selection follows its subscription when rows move: if b is selected in a, b,
    // c and a disappears, b is selected again in row 0. If b itself is gone, nothing is selected.
    const QString selected =
        list_->currentItem() ? list_->currentItem()->data(Qt::UserRole).toString() : QString();
    list_->clear();
    for (const IcsSubscriptionStatus& status : subscriptions_.statuses()) {
        // Passing `list_` appends the item and makes the list its owner, so the next `clear` frees
        // it.
        auto* item = new QListWidgetItem(status.name + u'\n' + statusText(status, language), list_);
        item->setData(Qt::UserRole, status.id);
        // A failing feed stands out from the rest by its mark.
        item->setIcon(style()->standardIcon(status.state == IcsSubscriptionStatus::State::failed
                                                ? QStyle::SP_MessageBoxWarning
                                                : QStyle::SP_FileDialogDetailedView));
        if (status.id == selected)
            list_->setCurrentItem(item);
    }
    // Set by hand as well, because the first fill changes no selection and sends no signal, and a
    // new button starts out enabled.
    remove_->setEnabled(!list_->selectedItems().isEmpty());
}

// Runs in up to three steps: the form, a question if the address is plain http, then the adding
// itself. Cancelling either dialog or entering an address that does not parse ends it with nothing
// added, and the next attempt starts from an empty form.
void IcsSubscriptionsSection::askForSubscription() {
    QDialog dialog(this);
    dialog.setWindowTitle(text(QStringLiteral("Dodaj kalendarz"), language_));
    auto* name = new QLineEdit(&dialog);
    auto* address = new QLineEdit(&dialog);
    address->setPlaceholderText(QStringLiteral("webcal://… https://…"));
    address->setMinimumWidth(380);
    auto* form = new QFormLayout(&dialog);
    form->addRow(text(QStringLiteral("Nazwa:"), language_), name);
    form->addRow(text(QStringLiteral("Adres ICS:"), language_), address);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(text(QStringLiteral("Dodaj"), language_));
    buttons->button(QDialogButtonBox::Cancel)->setText(text(QStringLiteral("Anuluj"), language_));
    // Captures the pointers by value, as each connection keeps its own copy of the lambda. Text of
    // spaces alone counts as empty.
    const auto updateOk = [=] {
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(!name->text().trimmed().isEmpty() && !address->text().trimmed().isEmpty());
    };
    // No text has changed yet, so without this call the button would start enabled over two empty
    // fields.
    updateOk();
    connect(name, &QLineEdit::textChanged, &dialog, updateOk);
    connect(address, &QLineEdit::textChanged, &dialog, updateOk);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The fields can still be read after `exec` because they belong to `dialog`, which lives until
    // this function returns.
    const Result<IcsAddress> parsed = icsAddress(address->text());
    if (!parsed) {
        QMessageBox::warning(this, text(QStringLiteral("Dodaj kalendarz"), language_),
                             describe(parsed.error(), language_));
        return;
    }
    if (parsed->plainHttp) {
        QMessageBox question(
            QMessageBox::Warning, text(QStringLiteral("Dodaj kalendarz"), language_),
            text(QStringLiteral("Adres zaczyna się od http://, więc kalendarz i jego adres "
                                "płynęłyby przez sieć niezaszyfrowane: każdy po drodze może je "
                                "odczytać. Dodać go mimo to?"),
                 language_),
            QMessageBox::NoButton, this);
        QPushButton* anyway =
            question.addButton(text(QStringLiteral("Dodaj mimo to"), language_), QMessageBox::AcceptRole);
        question.addButton(text(QStringLiteral("Anuluj"), language_), QMessageBox::RejectRole);
        question.exec();
        // Compares the button itself, so only an explicit click on it goes on; Escape or closing
        // the box counts as a refusal.
        if (question.clickedButton() != anyway)
            return;
    }
    // The list is redrawn on failure too, once the warning is closed, so that it shows the state
    // the subscriptions are really in.
    subscriptions_.add(name->text(), *parsed, [this](Status added) {
        if (!added)
            QMessageBox::warning(this, text(QStringLiteral("Dodaj kalendarz"), language_),
                                 describe(added.error(), language_));
        refresh(language_);
    });
}

// Removes without asking. With no current row it merely redraws the list.
void IcsSubscriptionsSection::removeSelected() {
    if (const QListWidgetItem* item = list_->currentItem())
        subscriptions_.remove(item->data(Qt::UserRole).toString());
    refresh(language_);
}

IcsSubscriptions* IcsSubscriptionsSection::forThisProgram(App& app, SettingsStore& store,
                                                          CalendarsFeature& calendars, QObject* owner) {
    // The subscriptions last: they go first, and a download in flight ends while its network and
    // scheduler are still there.
    struct Platform : QObject {
        SystemClock clock;
        QtScheduler scheduler;
        QNetworkAccessManager network;
        // Takes the scheduler, so it must stay declared after it: members are constructed in the
        // order of declaration.
        IcsAddressKeyring keyring{bundleIdentifier(), scheduler};
        std::unique_ptr<IcsSubscriptions> subscriptions;
    };
    // Belongs to `owner` from the next line on and is deleted with it, which also ends the life of
    // the pointer returned below.
    auto* platform = new Platform;
    platform->setParent(owner);
    // Made only once the platform exists, since it is handed the platform's own members.
    platform->subscriptions = std::make_unique<IcsSubscriptions>(
        IcsSubscriptions::Parts{store, platform->clock, platform->scheduler, platform->network,
                                platform->keyring, wallpaperFolder()});
    IcsSubscriptions* subscriptions = platform->subscriptions.get();
    app.agenda().add(*subscriptions);
    // Each call makes a new section that refers to the same subscriptions, so these must outlive
    // every section made.
    calendars.addSection([subscriptions] { return new IcsSubscriptionsSection(*subscriptions); });
    // `instance()` is null when no backend has been loaded, hence the check; without one, the
    // subscriptions are simply not told of a returning network.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged,
                         subscriptions, [subscriptions](QNetworkInformation::Reachability reachability) {
                             // The signal reports changes only, so a program started while online
                             // gets no call from here until the connection drops and comes back.
                             if (reachability == QNetworkInformation::Reachability::Online)
                                 subscriptions->networkReturned();
                         });
    return subscriptions;
}

} // namespace pallimar
