#include "ui/Tray.h"

#include "app/App.h"
#include "core/BundleIdentifier.h"
#include "l10n/Translation.h"
#include "render/WallpaperOptions.h"
#include "system/InstallLocation.h"
#include "ui/Alerts.h"
#include "ui/CustomTextEditor.h"
#include "ui/MenuBarIcon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pallimar {

namespace {

// A submenu of choices, each carrying the value stored when it is chosen; the current one is checked.
struct Choice {
    QString value;
    QString title;
};

} // namespace

Tray::Tray(App& app, SettingsStore& store, LoginItem loginItem, QObject* parent)
    : QObject(parent)
    , app_(app)
    , store_(store)
    , loginItem_(std::move(loginItem)) {
    dialogs.editCustomText = [](const QString& text, const QString& language) {
        return pallimar::editCustomText(text, language);
    };
    dialogs.details = runErrorDetails;
    dialogs.askLaunchAtLogin = runLoginQuestion;
    dialogs.moveAlert = runMoveAlert;
    dialogs.temporaryLocation = [] { return runningFromTemporaryLocation(); };
    dialogs.quit = [] { QCoreApplication::quit(); };
}

Tray::~Tray() = default;

std::unique_ptr<Tray> Tray::forThisProgram(App& app, SettingsStore& store) {
    QGuiApplication::setDesktopFileName(bundleIdentifier());
    QGuiApplication::setWindowIcon(appIcon());
    auto tray = std::make_unique<Tray>(app, store, LoginItem::forThisProgram());
    tray->install();
    return tray;
}

void Tray::install() {
    app_.hooks.mayRun = [this] { return mayRun(); };
    app_.hooks.createStatusItem = [this] { createStatusItem(); };
    app_.hooks.rebuildMenu = [this] { menu(); };
    app_.hooks.refreshStatusTitle = [this] { refreshStatusTitle(); };
    app_.hooks.refreshLoginItem = [this] { loginItem_.refresh(); };
    app_.hooks.askLaunchAtLoginOnce = [this] {
        askLaunchAtLoginOnce(
            store_, loginItem_, [this] { return dialogs.askLaunchAtLogin(language()); }, [this] { menu(); });
    };
}

QString Tray::language() const {
    return app_.settings().language;
}

bool Tray::mayRun() {
    if (!dialogs.temporaryLocation())
        return true;
    dialogs.moveAlert(language());
    dialogs.quit();
    return false;
}

void Tray::createStatusItem() {
    status_ = std::make_unique<QSystemTrayIcon>();
    // Users of a tray utility expect its menu on a left click as well as on a right click.
    connect(status_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && menu_)
                    menu_->popup(QCursor::pos());
            });
    refreshStatusTitle();
    status_->show();
}

void Tray::refreshStatusTitle() {
    if (!status_)
        return;
    const AppSettings& settings = app_.settings();
    const bool textMode = settings.showTextInMenuBar && !settings.customText.isEmpty();
    const QString desired = textMode ? QStringLiteral("text|") + settings.customText : QStringLiteral("icon");
    if (desired == statusKey_ && !status_->icon().isNull())
        return;
    statusKey_ = desired;
    // Trays show no text next to an item (a wider image is shrunk to icon size), so the icon always
    // stays and the text becomes what the item says when the pointer rests on it.
    if (status_->icon().isNull())
        status_->setIcon(trayIcon());
    status_->setToolTip(textMode ? settings.customText : pallimar::tr(QStringLiteral("Orvelle"), language()));
}

void Tray::menu() {
    refreshStatusTitle();
    refreshGoogleCalendar();
    // One menu object for the whole run, refilled each time: panels read the menu over D-Bus and keep
    // showing a replaced menu object's items, while they do follow changes to the items of one.
    if (!menu_)
        menu_ = std::make_unique<QMenu>();
    if (status_ && status_->contextMenu() != menu_.get())
        status_->setContextMenu(menu_.get());
    // An item of the old contents may be running this very rebuild: delete them once it is over.
    for (QAction* item : menu_->actions()) {
        menu_->removeAction(item);
        if (item->menu())
            item->menu()->deleteLater();
        item->deleteLater();
    }
    fillMenu(*menu_);
}

void Tray::fillMenu(QMenu& root) {
    const QString lang = language();
    const AppSettings& settings = app_.settings();
    const auto title = [&](const char* key) { return pallimar::tr(QString::fromUtf8(key), lang); };

    const auto item = [&](QMenu* menu, const QString& text, void (Tray::*action)()) {
        QAction* added = menu->addAction(text);
        connect(added, &QAction::triggered, this, action);
        return added;
    };
    const auto toggle = [&](const QString& text, bool checked, void (Tray::*action)()) {
        QAction* added = item(&root, text, action);
        added->setCheckable(true);
        added->setChecked(checked);
    };
    const auto submenu = [&](const QString& text, const QList<Choice>& choices, const QString& current,
                             void (Tray::*action)(const QAction*)) {
        QMenu* menu = root.addMenu(text);
        for (const Choice& choice : choices) {
            QAction* added = menu->addAction(choice.title);
            added->setData(choice.value);
            added->setCheckable(true);
            added->setChecked(choice.value == current);
            connect(added, &QAction::triggered, this, [this, added, action] { (this->*action)(added); });
        }
    };

    root.addAction(title("Orvelle"))->setEnabled(false);
    if (app_.errorText())
        item(&root, title("Błąd — ponowienie za maks. 5 minut"), &Tray::details);
    if (const std::optional<QString> note = app_.desktopNote())
        root.addAction(pallimar::tr(*note, lang))->setEnabled(false);
    item(&root, title("Własny tekst…"), &Tray::editCustomText);
    toggle(title("Pokazuj tekst w pasku menu"), settings.showTextInMenuBar, &Tray::toggleMenuBarText);
    toggle(title("Uruchamiaj przy logowaniu"), loginItem_.launchAtLoginEnabled(), &Tray::toggleLogin);
    toggle(title("Mocny gradient"), settings.gradient, &Tray::toggleGradient);

    QList<Choice> contents;
    for (const FourthColumnContent content : allFourthColumnContents)
        contents.append({rawValue(content), pallimar::tr(titleKey(content), lang)});
    submenu(title("Czwarta kolumna"), contents, rawValue(settings.fourthContent), &Tray::selectFourthContent);

    item(&root, title("Kalendarz Google…"), &Tray::openGoogleCalendar);

    QList<Choice> paletteChoices;
    for (const Palette& palette : palettes)
        paletteChoices.append({QString::fromLatin1(palette.id), title(palette.nameKey)});
    submenu(title("Paleta kolorów"), paletteChoices, settings.palette, &Tray::selectPalette);

    QList<Choice> appearances;
    for (const Appearance appearance : allAppearances)
        appearances.append({rawValue(appearance), title(nameKey(appearance))});
    submenu(title("Jasność"), appearances, rawValue(settings.appearance), &Tray::selectAppearance);

    toggle(title("Ziarno"), settings.grainEnabled, &Tray::toggleGrain);

    QList<Choice> highlights;
    for (const Highlight highlight : allHighlights)
        highlights.append({rawValue(highlight), title(nameKey(highlight))});
    submenu(title("Zaznaczenie dnia"), highlights, rawValue(settings.highlight), &Tray::selectHighlight);

    // The languages are named in their own words, the same in every interface language.
    const QList<Choice> languages = {
        {QStringLiteral("system"), title("Systemowy (automatycznie)")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
    };
    submenu(title("Język / Language"), languages, settings.languageMode, &Tray::selectLanguage);

    root.addSeparator();
    item(&root, title("Zakończ do następnego logowania"), &Tray::quit);
}

void Tray::details() {
    dialogs.details(app_.errorText(), language());
}

void Tray::editCustomText() {
    if (const std::optional<QString> text = dialogs.editCustomText(app_.settings().customText, language()))
        app_.setCustomText(*text);
}

void Tray::toggleMenuBarText() {
    app_.toggleTextInMenuBar();
}

void Tray::toggleLogin() {
    loginItem_.setLaunchAtLogin(!loginItem_.launchAtLoginEnabled());
    menu();
}

void Tray::toggleGradient() {
    app_.toggleGradient();
}

void Tray::toggleGrain() {
    app_.toggleGrain();
}

void Tray::selectFourthContent(const QAction* item) {
    app_.chooseFourthContent(item->data().toString());
}

void Tray::openGoogleCalendar() {
    showGoogleCalendar();
}

void Tray::selectPalette(const QAction* item) {
    if (item->data().typeId() == QMetaType::QString)
        app_.choosePalette(item->data().toString());
}

void Tray::selectAppearance(const QAction* item) {
    if (const auto appearance = parseAppearance(item->data().toString()))
        app_.chooseAppearance(*appearance);
}

void Tray::selectHighlight(const QAction* item) {
    if (const auto highlight = parseHighlight(item->data().toString()))
        app_.chooseHighlight(*highlight);
}

void Tray::selectLanguage(const QAction* item) {
    app_.chooseLanguage(item->data().toString());
}

void Tray::quit() {
    dialogs.quit();
}

} // namespace pallimar
