/*
 * Keeps the tray icon, its menu and the fallback window in step with the program's state, and
 * turns clicks into operations. App drives it through the hooks set in install(): one starts the
 * search for a tray, and once a tray is found trayAppeared() creates the icon. menu() is the
 * common redraw: it updates the icon's texts and the open windows, then refills the one menu from
 * entries(), the list that describes each control. Clicks come back through trigger() and
 * choose(), which call App or open a dialog. Dialogs are guarded by once(), and the window waits
 * while the login question is open.
 */
#include "ui/Tray.h"

#include "app/App.h"
#include "core/BundleIdentifier.h"
#include "l10n/ErrorText.h"
#include "l10n/Translation.h"
#include "render/WallpaperOptions.h"
#include "system/InstallLocation.h"
#include "ui/Alerts.h"
#include "ui/CustomTextEditor.h"
#include "ui/MenuBarIcon.h"
#include "ui/PallimarWindow.h"
#include "ui/StatusNotifierItem.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>

#include <utility>

namespace pallimar {

using Id = TrayEntry::Id;
using Kind = TrayEntry::Kind;

namespace {

// Fills what every entry has; detail, choices, current and enabled are set by the caller where
// they apply.
TrayEntry makeEntry(Id id, Kind kind, const QString& title, bool checked = false) {
    TrayEntry made;
    made.id = id;
    made.kind = kind;
    made.title = title;
    made.checked = checked;
    return made;
}

} // namespace

// The dialogs and the few process-wide actions are reached through the members of `dialogs`, so
// replacing one changes what the methods below open without touching them.
Tray::Tray(App& app, SettingsStore& store, LoginItem loginItem, QObject* parent)
    : QObject(parent)
    , app_(app)
    , store_(store)
    , loginItem_(std::move(loginItem)) {
    dialogs.editCustomText = [](const QString& text, const QString& language) {
        // Qualified, because inside the class the plain name means Tray::editCustomText.
        return pallimar::editCustomText(text, language);
    };
    dialogs.details = runErrorDetails;
    dialogs.settingsDetails = runSettingsErrorDetails;
    dialogs.askLaunchAtLogin = runLoginQuestion;
    dialogs.moveAlert = runMoveAlert;
    dialogs.temporaryLocation = [] { return runningFromTemporaryLocation(); };
    dialogs.quit = [] { QCoreApplication::quit(); };
    dialogs.raise = raiseOpenDialog;
}

// Defined here, where PallimarWindow is a complete type: its header includes the tray's, so the
// tray's header cannot include it in turn.
Tray::~Tray() = default;

// Sets the application's name and icon before any item exists, since the StatusNotifierItem
// answers with applicationName() as its id and title. The hooks are in place when the tray is
// returned.
std::unique_ptr<Tray> Tray::forThisProgram(App& app, SettingsStore& store) {
    // Trays list their items under the application's name.
    QCoreApplication::setApplicationName(programName());
    QGuiApplication::setDesktopFileName(desktopFileName());
    QGuiApplication::setWindowIcon(appIcon());
    auto tray = std::make_unique<Tray>(app, store, LoginItem::forThisProgram());
    tray->install();
    return tray;
}

// The hooks capture this tray and the destructor does not clear them, so the tray has to outlive
// every call App makes through them.
void Tray::install() {
    app_.hooks.mayRun = [this] { return mayRun(); };
    app_.hooks.createStatusItem = [this] { createStatusItem(); };
    app_.hooks.rebuildMenu = [this] { menu(); };
    app_.hooks.refreshStatusTitle = [this] { refreshStatusTitle(); };
    app_.hooks.refreshLoginItem = [this] { loginItem_.refresh(); };
    app_.hooks.askLaunchAtLoginOnce = [this] {
        // The question comes first. A window due meanwhile (none came to the tray, or a second launch)
        // waits for the answer: it would cover the modal question and ignore every click.
        asking_ = true;
        askLaunchAtLoginOnce(
            store_, loginItem_, [this] { return dialogs.askLaunchAtLogin(language()); }, [this] { menu(); });
        // Cleared before the window is shown, or showWindow() would put it off once more. Whether
        // there is a tray is asked only now, because one may have appeared while the question was
        // open.
        asking_ = false;
        if (std::exchange(windowAfterQuestion_, false))
            showWindow(!status_);
    };
    app_.hooks.showWindow = [this] { showWindow(!status_); };
}

QString Tray::language() const {
    return app_.settings().language;
}

// Quitting only asks the event loop to end and then returns, so the false is what tells the caller
// not to go on starting.
bool Tray::mayRun() {
    if (!dialogs.temporaryLocation())
        return true;
    dialogs.moveAlert(language());
    dialogs.quit();
    return false;
}

void Tray::createStatusItem() {
    host_ = std::make_unique<TrayHost>(app_.scheduler(), trayPresence());
    // Connected before start(), so that a tray reported during start() is not missed.
    connect(host_.get(), &TrayHost::available, this, &Tray::trayAppeared);
    host_->start();
    // Gives a tray time to appear, then opens the window in its place. An unset skip key counts as
    // false, so the window opens by default. The key stops only this automatic opening; the
    // showWindow hook does not look at it. The host goes on running, so a tray that comes later is
    // still taken up.
    app_.scheduler().schedule(windowWithoutTrayAfter, this, [this] {
        if (!status_ && !store_.boolean(skipWindowKey).value_or(false))
            showWindow(true);
    });
}

std::unique_ptr<StatusItem> makeStatusItem(TrayHost::Kind kind) {
    if (kind == TrayHost::Kind::statusNotifier)
        return std::make_unique<StatusNotifierItem>(QDBusConnection::sessionBus());
    return makeXembedItem();
}

// The order matters. labelShown_ is read by entries(), so it is set before menu(); menu() gives
// the item its label, tooltip and contents, so it runs before show() makes the item visible to the
// panel.
void Tray::trayAppeared(TrayHost::Kind kind) {
    status_ = statusItem(kind);
    labelShown_ = status_->showsLabel();
    menu();
    status_->show();
    // The window may be in use: it stays, but no longer says that there is no tray.
    if (window_)
        window_->setWithoutTray(false);
}

// Without an item it returns before storing a key, so the first call that has one does write the
// texts.
void Tray::refreshStatusTitle() {
    if (!status_)
        return;
    const AppSettings& settings = app_.settings();
    const bool textMode = settings.showTextInMenuBar && !settings.customText.isEmpty();
    // The key sums up what the item shows, so that repeated rebuilds do not set the same texts
    // again. The prefix keeps the modes apart: a custom text "icon" gives "text|icon", not "icon".
    const QString desired = textMode ? QStringLiteral("text|") + settings.customText : QStringLiteral("icon");
    if (desired == statusKey_)
        return;
    statusKey_ = desired;
    // The icon always stays. The text goes beside it where the panel shows labels, and into what the
    // item says when the pointer rests on it.
    status_->setLabel(textMode ? settings.customText : QString());
    // tr is qualified because Tray is a QObject, whose own tr() would otherwise be found first.
    status_->setToolTip(textMode ? settings.customText : pallimar::tr(QStringLiteral("Orvelle"), language()));
}

// Rebuilds everything that shows the state, and may be called at any time: without a tray or a
// window those steps are skipped, and the menu is still filled, ready for an item that comes
// later.
void Tray::menu() {
    refreshStatusTitle();
    refreshGoogleCalendar();
    refreshCalendars();
    if (window_)
        window_->refresh();
    // One menu object for the whole run, refilled each time: panels read the menu over D-Bus and keep
    // showing a replaced menu object's items, while they do follow changes to the items of one.
    if (!menu_)
        menu_ = std::make_unique<QMenu>();
    // Done once for each status item, since the menu object stays the same; later rebuilds reach
    // the panel through menuChanged() below.
    if (status_ && status_->menu() != menu_.get())
        status_->setMenu(menu_.get());
    // An item of the old contents may be running this very rebuild: delete them once it is over.
    for (QAction* item : menu_->actions()) {
        // removeAction only takes the action out of the menu. The submenus are children of a menu
        // that lives for the whole run, so without the deletion every rebuild would leave another
        // five behind. Their options and action groups are deleted with them.
        menu_->removeAction(item);
        if (item->menu())
            item->menu()->deleteLater();
        item->deleteLater();
    }
    fillMenu(*menu_);
    if (status_)
        status_->menuChanged();
}

// Describes the controls in display order, from the state at the moment of the call. Errors and
// notes appear only while they apply, so positions shift and an entry has to be found by its id.
QList<TrayEntry> Tray::entries() const {
    const QString lang = language();
    const AppSettings& settings = app_.settings();
    // The keys are the Polish source texts, in UTF-8; read as Latin-1, a key such as "Język" would
    // be garbled and find no translation.
    const auto title = [&](const char* key) { return pallimar::tr(QString::fromUtf8(key), lang); };

    QList<TrayEntry> list;
    list.append(makeEntry(Id::heading, Kind::heading, title("Orvelle")));
    if (const std::optional<QString> error = app_.errorText()) {
        list.append(makeEntry(Id::error, Kind::command, title("Błąd — ponowienie za maks. 5 minut")));
        list.last().detail = *error;
    }
    if (const std::optional<AppError> error = app_.agenda().failure()) {
        list.append(
            makeEntry(Id::calendarError, Kind::command, title("Błąd — nie udało się pobrać wydarzeń")));
        list.last().detail = describe(*error, lang);
    }
    if (const std::optional<QString> error = app_.settingsErrorText()) {
        list.append(
            makeEntry(Id::settingsError, Kind::command, title("Błąd — ustawienia nie zostaną zapamiętane")));
        list.last().detail = *error;
    }
    if (const std::optional<QString> note = app_.desktopNote())
        list.append(makeEntry(Id::desktopNote, Kind::heading, pallimar::tr(*note, lang)));
    // The note and the command that undoes the situation come and go together.
    if (!app_.wallpapers().leftToUser().isEmpty()) {
        list.append(
            makeEntry(Id::usersWallpaper, Kind::heading,
                      title("Na ekranie jest tapeta wybrana przez Ciebie. Pallimar jej nie zmienia.")));
        list.append(makeEntry(Id::showOurWallpaper, Kind::command, title("Pokaż znów tapetę Pallimar")));
    }
    list.append(makeEntry(Id::customText, Kind::command, title("Własny tekst…")));
    list.append(makeEntry(Id::menuBarText, Kind::toggle, title("Pokazuj tekst w pasku menu"),
                          settings.showTextInMenuBar));
    // The setting keeps its check mark but cannot be changed where the panel would not show the
    // result; the detail says why.
    if (!labelShown_) {
        list.last().enabled = false;
        list.last().detail = title("Panel nie pokazuje tu tekstu obok ikon.");
    }
    list.append(makeEntry(Id::login, Kind::toggle, title("Uruchamiaj przy logowaniu"),
                          loginItem_.launchAtLoginEnabled()));
    list.append(makeEntry(Id::gradient, Kind::toggle, title("Mocny gradient"), settings.gradient));

    TrayEntry contents = makeEntry(Id::fourthColumn, Kind::choice, title("Czwarta kolumna"));
    for (const FourthColumnContent content : allFourthColumnContents)
        contents.choices.append({rawValue(content), pallimar::tr(titleKey(content), lang)});
    // Has to equal one of the values above, or no option is marked as chosen. The same holds for
    // the other choices below.
    contents.current = rawValue(settings.fourthContent);
    list.append(contents);

    list.append(makeEntry(Id::googleCalendar, Kind::command, title("Kalendarz Google…")));
    list.append(makeEntry(Id::calendars, Kind::command, title("Kalendarze…")));

    TrayEntry paletteChoice = makeEntry(Id::palette, Kind::choice, title("Paleta kolorów"));
    for (const Palette& palette : palettes)
        paletteChoice.choices.append({QString::fromLatin1(palette.id), title(palette.nameKey)});
    paletteChoice.current = settings.palette;
    list.append(paletteChoice);

    TrayEntry appearances = makeEntry(Id::appearance, Kind::choice, title("Jasność"));
    for (const Appearance appearance : allAppearances)
        appearances.choices.append({rawValue(appearance), title(nameKey(appearance))});
    // The automatic option is not in allAppearances, so it is added by hand, after the fixed ones.
    appearances.choices.append({automaticAppearanceValue, title(automaticAppearanceNameKey)});
    appearances.current = rawValue(settings.appearance);
    list.append(appearances);

    list.append(makeEntry(Id::grain, Kind::toggle, title("Ziarno"), settings.grainEnabled));
    list.append(makeEntry(Id::readableText, Kind::toggle, title("Czytelny tekst"), settings.readableText));

    TrayEntry highlights = makeEntry(Id::highlight, Kind::choice, title("Zaznaczenie dnia"));
    for (const Highlight highlight : allHighlights)
        highlights.choices.append({rawValue(highlight), title(nameKey(highlight))});
    highlights.current = rawValue(settings.highlight);
    list.append(highlights);

    // The languages are named in their own words, the same in every interface language.
    TrayEntry languages = makeEntry(Id::language, Kind::choice, title("Język / Language"));
    languages.choices = {{QStringLiteral("system"), title("Systemowy (automatycznie)")},
                         {QStringLiteral("pl"), QStringLiteral("Polski")},
                         {QStringLiteral("en"), QStringLiteral("English")},
                         {QStringLiteral("de"), QStringLiteral("Deutsch")},
                         {QStringLiteral("fr"), QStringLiteral("Français")}};
    // The chosen mode, which may be "system", and not the language the texts are shown in, which
    // is what language() returns.
    languages.current = settings.languageMode;
    list.append(languages);

    list.append(makeEntry(Id::quit, Kind::command, title("Zakończ do następnego logowania")));
    return list;
}

// Adds the entries to a menu that menu() has already emptied; it removes nothing itself.
void Tray::fillMenu(QMenu& root) {
    for (const TrayEntry& entry : entries()) {
        switch (entry.kind) {
        case Kind::heading:
            root.addAction(entry.title)->setEnabled(false);
            break;
        case Kind::command:
        case Kind::toggle: {
            if (entry.id == Id::quit)
                root.addSeparator();
            QAction* added = root.addAction(entry.title);
            added->setCheckable(entry.kind == Kind::toggle);
            added->setChecked(entry.checked);
            added->setEnabled(entry.enabled);
            // Connected to triggered, which only a user's choice sends; toggled would also fire
            // for setChecked and run the operation while the menu is being filled. The id is
            // captured by value because the list of entries is gone after the loop.
            connect(added, &QAction::triggered, this, [this, id = entry.id] { trigger(id); });
            // Why it cannot be chosen, right below it.
            if (!entry.enabled && !entry.detail.isEmpty())
                root.addAction(entry.detail)->setEnabled(false);
            break;
        }
        case Kind::choice: {
            QMenu* submenu = root.addMenu(entry.title);
            // Exclusive, so panels show the options as radio items, not as check boxes.
            auto* group = new QActionGroup(submenu);
            for (const TrayEntry::Choice& choice : entry.choices) {
                QAction* added = submenu->addAction(choice.title);
                added->setData(choice.value);
                added->setCheckable(true);
                added->setChecked(choice.value == entry.current);
                group->addAction(added);
                connect(added, &QAction::triggered, this,
                        [this, id = entry.id, value = choice.value] { choose(id, value); });
            }
            break;
        }
        }
    }
}

// Runs the operation behind a command or a toggle. Headings and choices have none and fall through
// to the default. A calendar error leads to the calendars dialog, as the calendars entry does,
// while the other two errors open their own details.
void Tray::trigger(TrayEntry::Id id) {
    switch (id) {
    case Id::error:
        return details();
    case Id::calendarError:
        return openCalendars();
    case Id::settingsError:
        return settingsDetails();
    case Id::showOurWallpaper:
        return app_.showOurWallpaperAgain();
    case Id::customText:
        return editCustomText();
    case Id::menuBarText:
        return app_.toggleTextInMenuBar();
    case Id::login:
        return toggleLogin();
    case Id::gradient:
        return app_.toggleGradient();
    case Id::googleCalendar:
        return openGoogleCalendar();
    case Id::calendars:
        return openCalendars();
    case Id::grain:
        return app_.toggleGrain();
    case Id::readableText:
        return app_.toggleReadableText();
    case Id::quit:
        return quit();
    default:
        return;
    }
}

// Takes the raw value stored with the option, not its translated title. Appearance and highlight
// are parsed here and an unknown value is ignored; the other choices hand the string to App as it
// is.
void Tray::choose(TrayEntry::Id id, const QString& value) {
    switch (id) {
    case Id::fourthColumn:
        return app_.chooseFourthContent(value);
    case Id::palette:
        return app_.choosePalette(value);
    case Id::appearance:
        if (const auto appearance = parseAppearanceChoice(value))
            app_.chooseAppearance(*appearance);
        return;
    case Id::highlight:
        if (const auto highlight = parseHighlight(value))
            app_.chooseHighlight(*highlight);
        return;
    case Id::language:
        return app_.chooseLanguage(value);
    default:
        return;
    }
}

// Relies on show() returning only when the dialog has closed: the name stays in the list for
// exactly that long. Dialogs with different names may be open together.
void Tray::once(const QString& name, const std::function<void()>& show) {
    // The menu stays usable while a dialog runs (panels send its clicks over D-Bus): a second click
    // must not stack a second dialog, whose answer would then overwrite the first one's.
    if (openDialogs_.contains(name))
        return dialogs.raise(name);
    openDialogs_.append(name);
    show();
    openDialogs_.removeOne(name);
}

void Tray::details() {
    // The error is read when the dialog opens, not when the menu was filled, so it may have
    // changed or gone since.
    once(errorDetailsName, [this] { dialogs.details(app_.errorText(), language()); });
}

void Tray::settingsDetails() {
    // The settings error may have cleared between the filling of the menu and the click; then no
    // dialog opens.
    once(settingsErrorDetailsName, [this] {
        if (const std::optional<QString> error = app_.settingsErrorText())
            dialogs.settingsDetails(*error, language());
    });
}

void Tray::editCustomText() {
    // No value from the editor leaves the setting alone. An empty text is a value and is stored,
    // and refreshStatusTitle() then treats it as icon only.
    once(customTextEditorName, [this] {
        if (const std::optional<QString> text =
                dialogs.editCustomText(app_.settings().customText, language()))
            app_.setCustomText(*text);
    });
}

// Rebuilds the menu itself, so the check mark shows what the login item reports after the change
// and not merely what was asked for.
void Tray::toggleLogin() {
    loginItem_.setLaunchAtLogin(!loginItem_.launchAtLoginEnabled());
    menu();
}

void Tray::openGoogleCalendar() {
    showGoogleCalendar();
}

void Tray::openCalendars() {
    showCalendars();
}

// The argument is not kept when the window is put off; the hook that ran the question works it out
// afresh. The window is made on first use and kept afterwards, so later calls bring back the same
// one.
void Tray::showWindow(bool noTray) {
    if (asking_) {
        windowAfterQuestion_ = true;
        return;
    }
    if (!window_)
        window_ = std::make_unique<PallimarWindow>(*this, store_);
    // Set before the window is presented, so that it never appears with the wrong notice.
    window_->setWithoutTray(noTray);
    window_->present();
}

void Tray::quit() {
    dialogs.quit();
}

} // namespace pallimar
