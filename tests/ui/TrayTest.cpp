#include "ui/Tray.h"

#include "app/AppFixture.h"
#include "system/LoginItem.h"
#include "ui/Alerts.h"
#include "ui/MenuBarIcon.h"
#include "ui/PallimarWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace pallimar {
namespace {

// A desktop whose trays the test turns on and off, counting how often it is asked.
class FakeTrayPresence final : public TrayPresence {
public:
    // Holds references, not copies: the test changes its own variables later and the next look
    // sees the new values. Those variables must outlive this object.
    FakeTrayPresence(const bool& host, const bool& xembed, int& looks)
        : host_(host)
        , xembed_(xembed)
        , looks_(looks) {}
    bool statusNotifierHost() const override {
        // Only this question is counted, so a look that asks for both kinds of tray counts once.
        // The counter can change in a const method because it is reached through a reference.
        ++looks_;
        return host_;
    }
    bool xembedTray() const override { return xembed_; }

private:
    const bool& host_;
    const bool& xembed_;
    int& looks_;
};

// A tray item that keeps what it is told; the panel shows labels when the test says so.
class FakeStatusItem final : public StatusItem {
public:
    // The answer is copied here, so a test has to set panelShowsLabels before launchTray().
    explicit FakeStatusItem(bool showsLabels)
        : showsLabels_(showsLabels) {}
    QIcon icon() const override { return trayIcon(); }
    void setToolTip(const QString& text) override { toolTip_ = text; }
    QString toolTip() const override { return toolTip_; }
    void setLabel(const QString& text) override { label_ = text; }
    QString label() const override { return label_; }
    bool showsLabel() const override { return showsLabels_; }
    // Keeps the bare pointer and does not own the menu, so a test can compare it with the tray's
    // current one.
    void setMenu(QMenu* menu) override { menu_ = menu; }
    QMenu* menu() const override { return menu_; }
    void show() override {}

private:
    bool showsLabels_;
    QString toolTip_, label_;
    QMenu* menu_ = nullptr;
};

// The tray on the application with fakes: dialogs answer as the test says and record what they showed.
class TrayTest : public fakes::AppFixture {
protected:
    Tray& launchTray() {
        // The languages are read through a function, so a test can change the system's languages
        // while the program runs.
        app =
            std::make_unique<App>(AppParts{store, clock, scheduler, screens, desktop, systemEvents, renderer,
                                           wallpaperFolder(), home.dataHome(), [this] { return languages; }});
        tray = std::make_unique<Tray>(
            *app, store, LoginItem(launchAgentURL(), QStringLiteral("/usr/bin/pallimar"), false));
        // Noted as text and language in one string: the text "old" in an English menu gives
        // "old|en", and an empty text in a German one gives "|de".
        tray->dialogs.editCustomText = [this](const QString& text, const QString& language) {
            editorOpenedWith.append(text + u'|' + language);
            return editorAnswer;
        };
        // A missing text is noted as "-", which tells it from an empty one.
        tray->dialogs.details = [this](const std::optional<QString>& text, const QString& language) {
            detailsShown.append(text.value_or(QStringLiteral("-")) + u'|' + language);
        };
        tray->dialogs.settingsDetails = [this](const QString& text, const QString& language) {
            settingsDetailsShown.append(text + u'|' + language);
        };
        // whileAsking runs before the answer is given, so it acts while the question is still
        // open.
        tray->dialogs.askLaunchAtLogin = [this](const QString&) {
            ++questions;
            if (whileAsking)
                whileAsking();
            return answerYes;
        };
        tray->dialogs.moveAlert = [this](const QString& language) { moveAlerts.append(language); };
        tray->dialogs.temporaryLocation = [this] { return temporary; };
        // Counted instead of carried out; the test process has to go on.
        tray->dialogs.quit = [this] { ++quits; };
        tray->dialogs.raise = [this](const QString& name) { raised.append(name); };
        // The tray owns the object. The fixture keeps a QPointer, which turns null by itself when
        // the tray lets the object go.
        tray->trayPresence = [this] {
            auto made = std::make_unique<FakeTrayPresence>(statusNotifierHost, xembedTray, trayLooks);
            presence = made.get();
            return made;
        };
        tray->statusItem = [this](TrayHost::Kind) {
            return std::make_unique<FakeStatusItem>(panelShowsLabels);
        };
        tray->install();
        app->launch();
        // Runs what the launch scheduled for its first 5 s. The test of the missing tray subtracts
        // the same 5 s, so change both together.
        scheduler.advance(5s);
        return *tray;
    }

    // The item titled `title` anywhere in the current menu.
    QAction* action(const QString& title) const {
        // Asked for anew at each call, because a choice can replace the menu and leave older item
        // pointers behind.
        const QMenu* menu = tray->currentMenu();
        if (!menu)
            return nullptr;
        // Searches level by level: submenu items join the end of the queue, so an item of the top
        // menu wins over one of the same title deeper down. Null means that no item has the title,
        // and tests use that to check that an entry is gone.
        QList<QAction*> pending = menu->actions();
        while (!pending.isEmpty()) {
            QAction* candidate = pending.takeFirst();
            if (candidate->text() == title)
                return candidate;
            if (candidate->menu())
                pending += candidate->menu()->actions();
        }
        return nullptr;
    }
    // A missing title fails the test, but the ASSERT only leaves this helper: the test itself goes
    // on after the call.
    void choose(const QString& title) {
        QAction* item = action(title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        item->trigger();
    }
    QStringList titles(const QMenu* menu) const {
        QStringList list;
        for (const QAction* item : menu->actions())
            list << (item->isSeparator() ? QStringLiteral("---") : item->text());
        return list;
    }
    // Gives the items' data, not their titles, so the expected values stay the same in each
    // language; only the submenu's title has to be in the current one. It is a list so that two
    // checked items would show up.
    QStringList checkedIn(const QString& submenu) const {
        QStringList list;
        for (const QAction* item : action(submenu)->menu()->actions())
            if (item->isChecked())
                list << item->data().toString();
        return list;
    }

    // The window's control of `id`, as its kind.
    template <typename Widget> Widget* control(TrayEntry::Id id) const {
        // Null when the window has no such control or when it is of another kind.
        return qobject_cast<Widget*>(tray->window()->control(id));
    }

    // The desktop says that its trays may have changed.
    void traysChanged() {
        // Only announces the change. Set statusNotifierHost or xembedTray first, since the tray
        // reads them when it hears this.
        if (presence)
            emit presence->mayHaveChanged();
    }

    // A member of the derived class, so it is destroyed before the base's App, which it was built
    // on. A test that restarts the program resets the two in the same order.
    std::unique_ptr<Tray> tray;
    // No value stands for Cancel and an empty text for Clear; any other text is what the user
    // typed.
    std::optional<QString> editorAnswer;
    // Unless a test says otherwise, the desktop has a status notifier host whose panel shows
    // labels.
    bool statusNotifierHost = true, xembedTray = false, panelShowsLabels = true;
    int trayLooks = 0;
    QPointer<TrayPresence> presence;
    QStringList editorOpenedWith, detailsShown, settingsDetailsShown, moveAlerts, raised;
    int questions = 0, quits = 0;
    bool answerYes = false, temporary = false;
    std::function<void()> whileAsking;
};

// The expected values are the defaults: nothing is stored beforehand except that the login
// question was already asked, which keeps it from opening.
TEST_F(TrayTest, MenuListsEverySettingInOrderWithCurrentValuesChecked) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    launchTray();
    // The whole list is compared, so a new, missing or moved entry fails here. No error or note
    // entry may appear, as nothing has gone wrong.
    EXPECT_EQ(
        titles(tray->currentMenu()),
        (QStringList{"Pallimar", "Custom text…", "Show text in the panel", "Open at login", "Strong gradient",
                     "Fourth column", "Google Calendar…", "Calendars…", "Color palette", "Appearance",
                     "Grain", "Readable text", "Day highlight", "Language", "---", "Quit until next login"}));
    EXPECT_FALSE(action(QStringLiteral("Pallimar"))->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("Show text in the panel"))->isChecked());
    EXPECT_FALSE(action(QStringLiteral("Open at login"))->isChecked());
    EXPECT_TRUE(action(QStringLiteral("Strong gradient"))->isChecked());
    EXPECT_TRUE(action(QStringLiteral("Grain"))->isChecked());
    EXPECT_FALSE(action(QStringLiteral("Readable text"))->isChecked());

    const QMenu* palettes = action(QStringLiteral("Color palette"))->menu();
    // The first entry, "12 moods of the year", is one of the thirteen choices and not a heading.
    ASSERT_EQ(palettes->actions().size(), 13);
    EXPECT_EQ(palettes->actions().first()->text(), QStringLiteral("12 moods of the year"));
    EXPECT_EQ(checkedIn(QStringLiteral("Color palette")), QStringList{"seasonal"});
    EXPECT_EQ(titles(action(QStringLiteral("Appearance"))->menu()),
              (QStringList{"Premium · multicolor", "Light", "Dark", "Colorful",
                           "Automatic (light or dark, as the desktop)"}));
    EXPECT_EQ(checkedIn(QStringLiteral("Appearance")), QStringList{"vivid"});
    EXPECT_EQ(titles(action(QStringLiteral("Fourth column"))->menu()),
              (QStringList{"Your text", "Today's events", "Custom text + events"}));
    EXPECT_EQ(checkedIn(QStringLiteral("Fourth column")), QStringList{"text"});
    EXPECT_EQ(checkedIn(QStringLiteral("Day highlight")), QStringList{"filled"});
    EXPECT_EQ(titles(action(QStringLiteral("Language"))->menu()),
              (QStringList{"System language (automatic)", "Polski", "English", "Deutsch", "Français"}));
    EXPECT_EQ(checkedIn(QStringLiteral("Language")), QStringList{"system"});
    for (const QAction* item : tray->currentMenu()->actions())
        EXPECT_TRUE(item->shortcut().isEmpty());
}

TEST_F(TrayTest, ErrorEntryShowsWhileTheLastUpdateFailed) {
    // Fails each drawing until the test clears the hook, so the error lasts through the launch.
    renderer.failWhen = [](const WallpaperRequest&) {
        return std::optional(AppError{QStringLiteral("Renderer"), 1, QStringLiteral("Drawing failed")});
    };
    launchTray();
    ASSERT_TRUE(app->errorText());
    // Index 0 is the heading, so the error comes directly below it, ahead of the settings.
    EXPECT_EQ(titles(tray->currentMenu()).at(1), QStringLiteral("Error — retry within 5 minutes"));
    choose(QStringLiteral("Error — retry within 5 minutes"));
    EXPECT_EQ(detailsShown, QStringList{*app->errorText() + QStringLiteral("|en")});

    renderer.failWhen = nullptr;
    // One heartbeat more than the retry delay, so that a beat falls after the retry is due.
    scheduler.advance(App::retryAfter + App::heartbeat);
    EXPECT_EQ(app->errorText(), std::nullopt);
    // The error entry is taken out, not just disabled: the first setting moves back up to index 1.
    EXPECT_EQ(titles(tray->currentMenu()).at(1), QStringLiteral("Custom text…"));
}

// Where the desktop shows one picture on every monitor, the menu says so, in the menu's language.
TEST_F(TrayTest, MenuTellsHowTheDesktopShowsThePictures) {
    // The note arrives in Polish, the language of the source texts, and the menu has to translate
    // it.
    desktop.note = QStringLiteral("Pozostałe monitory pokazują tę samą tapetę co monitor główny.");
    launchTray();
    const QAction* note =
        action(QStringLiteral("Other monitors show the same wallpaper as the main monitor."));
    ASSERT_NE(note, nullptr);
    // It only informs, so it cannot be chosen.
    EXPECT_FALSE(note->isEnabled());
    EXPECT_EQ(titles(tray->currentMenu()).at(1), note->text());

    // The window shows it as text, in the window's language too.
    tray->showWindow();
    auto* shown = qobject_cast<QLabel*>(tray->window()->control(TrayEntry::Id::desktopNote));
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isHidden());
    EXPECT_EQ(shown->text(), note->text());
    // The label was fetched before this choice, so the check that follows proves that the open
    // window updates the same widget.
    choose(QStringLiteral("Deutsch"));
    EXPECT_EQ(shown->text(),
              QStringLiteral("Die anderen Monitore zeigen denselben Hintergrund wie der Hauptmonitor."));
}

// Settings that cannot be written have an error entry of their own, in the menu and in the window,
// while no write succeeds.
TEST_F(TrayTest, SettingsThatCannotBeSavedShowAnErrorEntry) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    launchTray();
    tray->showWindow();
    const QString entry = QStringLiteral("Error — settings will not be kept");
    // The failure shows up only at the next write, which is why a setting is changed right after.
    store.failWrites = true;
    choose(QStringLiteral("Grain"));
    EXPECT_EQ(titles(tray->currentMenu()).at(1), entry);
    ASSERT_TRUE(app->settingsErrorText());
    choose(entry);
    EXPECT_EQ(settingsDetailsShown, QStringList{*app->settingsErrorText() + QStringLiteral("|en")});
    // The same button is checked again after the recovery, so the window hides its control rather
    // than dropping it.
    auto* button = control<QPushButton>(TrayEntry::Id::settingsError);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), entry);
    EXPECT_EQ(tray->window()->detail(TrayEntry::Id::settingsError)->text(), *app->settingsErrorText());

    // A single write that succeeds is enough to clear the error, in the menu and in the window.
    store.failWrites = false;
    choose(QStringLiteral("Grain"));
    EXPECT_EQ(action(entry), nullptr);
    EXPECT_TRUE(button->isHidden());
    EXPECT_TRUE(tray->window()->detail(TrayEntry::Id::settingsError)->isHidden());
}

// A screen that keeps a picture the user put there is named, with the way back to ours.
TEST_F(TrayTest, AScreenKeepingTheUsersPictureIsToldWithAWayBack) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    launchTray();
    tray->showWindow();
    const QString note = QStringLiteral("A wallpaper you chose is on screen. Pallimar leaves it as it is.");
    const QString back = QStringLiteral("Show Pallimar’s wallpaper again");
    // Puts another picture on the screen without the application's doing, as a user would from the
    // desktop's own settings.
    desktop.shown["HDMI-1"] = QStringLiteral("/home/user/holiday.jpg");
    // The application learns of the foreign picture by this signal; the second that follows gives
    // it time to look at the screens.
    emit systemEvents.spaceChanged();
    scheduler.advance(1s);
    // mid(1, 2) takes the two entries under the heading: the note first, then the way back.
    EXPECT_EQ(titles(tray->currentMenu()).mid(1, 2), (QStringList{note, back}));
    ASSERT_NE(action(note), nullptr);
    EXPECT_FALSE(action(note)->isEnabled());
    auto* shown = qobject_cast<QLabel*>(tray->window()->control(TrayEntry::Id::usersWallpaper));
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isHidden());
    EXPECT_EQ(shown->text(), note);
    EXPECT_FALSE(tray->window()->control(TrayEntry::Id::showOurWallpaper)->isHidden());

    choose(back);
    // The file prepared for this very screen is back, and the note goes away with the reason for
    // it.
    EXPECT_EQ(desktop.shown.value("HDMI-1"), preparedFile("HDMI-1"));
    EXPECT_EQ(action(note), nullptr);
    EXPECT_TRUE(shown->isHidden());
    EXPECT_TRUE(tray->window()->control(TrayEntry::Id::showOurWallpaper)->isHidden());
}

TEST_F(TrayTest, EachChoiceIsStoredShownAndDrawn) {
    launchTray();
    // `stored` gives both the expected value and its type: a bool marks a toggle, a text marks a
    // choice from a submenu. `redraws` says whether the wallpaper has to be drawn again; the text
    // in the panel is not part of it.
    const struct {
        const char* title;
        const char* key;
        QJsonValue stored;
        bool redraws;
    } cases[] = {
        {"Strong gradient", "gradient", false, true},
        {"Grain", "grainEnabled", false, true},
        {"Readable text", "readableText", true, true},
        {"Show text in the panel", "showTextInMenuBar", false, false},
        {"Ocean", "palette", "ocean", true},
        {"Dark", "appearance", "dark", true},
        {"Automatic (light or dark, as the desktop)", "appearance", "auto", true},
        {"Outline only", "highlight", "outline", true},
        {"Custom text + events", "fourthColumnContent", "both", true},
        {"Deutsch", "languageMode", "de", true},
    };
    // The cases build on one another in a single run. "Deutsch" has to be last, because the titles
    // before it are English and are not found once the menu is German. "Dark" is replaced by
    // "Automatic", so "auto" is what remains at the end.
    for (const auto& c : cases) {
        const qsizetype renders = renderer.requests.size();
        choose(QString::fromUtf8(c.title));
        // The type of the expected value decides whether the store is read as a bool or as a text.
        const QJsonValue stored =
            c.stored.isBool() ? QJsonValue(store.boolean(QString::fromLatin1(c.key)).value_or(true))
                              : QJsonValue(store.text(QString::fromLatin1(c.key)).value_or(QString()));
        EXPECT_EQ(stored, c.stored) << c.title;
        // The menu shows the new state at once: toggles show what was stored, choices are checked.
        const QAction* again = action(QString::fromUtf8(c.title));
        ASSERT_NE(again, nullptr) << c.title;
        // A toggle is checked exactly when true was stored: "Strong gradient" stores false and
        // must be unchecked. For a choice the first half is already true, so "Ocean" must be
        // checked.
        EXPECT_EQ(again->isChecked(), !c.stored.isBool() || c.stored.toBool()) << c.title;
        EXPECT_EQ(renderer.requests.size() > renders, c.redraws) << c.title;
    }
    // The menu now speaks German and shows every choice made above.
    EXPECT_EQ(checkedIn(QStringLiteral("Farbpalette")), QStringList{"ocean"});
    EXPECT_EQ(checkedIn(QStringLiteral("Darstellung")), QStringList{"auto"});
    EXPECT_EQ(checkedIn(QStringLiteral("Tagesmarkierung")), QStringList{"outline"});
    EXPECT_EQ(checkedIn(QStringLiteral("Vierte Spalte")), QStringList{"both"});
    EXPECT_FALSE(action(QStringLiteral("Kräftiger Farbverlauf"))->isChecked());
    // The last request was caused by the language, yet it still carries the palette chosen
    // earlier.
    EXPECT_EQ(renderer.requests.last().palette, QStringLiteral("ocean"));
    EXPECT_EQ(renderer.requests.last().language, QStringLiteral("de"));
}

TEST_F(TrayTest, LanguageChoiceRebuildsTheMenuInThatLanguage) {
    launchTray();
    choose(QStringLiteral("Français"));
    // The names of the languages are the same in each menu, so "Français" is found in the English
    // one.
    EXPECT_EQ(app->settings().language, QStringLiteral("fr"));
    EXPECT_NE(action(QStringLiteral("Palette de couleurs")), nullptr);
    EXPECT_EQ(titles(action(QStringLiteral("Langue"))->menu()),
              (QStringList{"Langue du système (automatique)", "Polski", "English", "Deutsch", "Français"}));
    EXPECT_EQ(checkedIn(QStringLiteral("Langue")), QStringList{"fr"});

    // Back to the system's language, which is one the program does not speak: English.
    languages = {QStringLiteral("es-ES")};
    choose(QStringLiteral("Langue du système (automatique)"));
    // languageMode keeps what was chosen, "system", while language is what came of it: "en", since
    // es-ES is not offered.
    EXPECT_EQ(app->settings().languageMode, QStringLiteral("system"));
    EXPECT_EQ(app->settings().language, QStringLiteral("en"));
    EXPECT_NE(action(QStringLiteral("Color palette")), nullptr);
}

TEST_F(TrayTest, CustomTextEditorResultDecidesWhatIsStored) {
    store.setText(QStringLiteral("customText"), QStringLiteral("old"));
    launchTray();
    // Counted after the launch, which draws too, so that only drawings caused by the editor matter
    // below.
    const qsizetype renders = renderer.requests.size();

    editorAnswer = std::nullopt; // Cancel
    choose(QStringLiteral("Custom text…"));
    EXPECT_EQ(editorOpenedWith, QStringList{"old|en"});
    EXPECT_EQ(store.text(QStringLiteral("customText")), QStringLiteral("old"));
    // Cancel must leave the wallpaper alone as well as the stored text.
    EXPECT_EQ(renderer.requests.size(), renders);

    editorAnswer = QStringLiteral("Hello there");
    choose(QStringLiteral("Custom text…"));
    EXPECT_EQ(store.text(QStringLiteral("customText")), QStringLiteral("Hello there"));
    EXPECT_EQ(renderer.requests.last().customText, QStringLiteral("Hello there"));
}

TEST_F(TrayTest, TextModeShowsTheCustomTextOnTheItem) {
    launchTray();
    // One item is used for the whole test: the checks below expect its text to change without a
    // new item being made.
    StatusItem* status = tray->status();
    ASSERT_NE(status, nullptr);
    // The text setting is on by default, but there is no text: the icon alone.
    EXPECT_EQ(tray->statusKey(), QStringLiteral("icon"));
    EXPECT_FALSE(status->icon().isNull());
    EXPECT_EQ(status->toolTip(), QStringLiteral("Pallimar"));
    EXPECT_EQ(status->label(), QString());

    // Two spaces must come through untrimmed: the key is "text|" followed by both of them.
    editorAnswer = QStringLiteral("  ");
    choose(QStringLiteral("Custom text…"));
    EXPECT_EQ(tray->statusKey(), QStringLiteral("text|  ")); // spaces are text too
    EXPECT_EQ(status->toolTip(), QStringLiteral("  "));
    EXPECT_EQ(status->label(), QStringLiteral("  "));
    EXPECT_FALSE(status->icon().isNull()); // the icon stays beside the text

    // Turning the setting off hides the text but keeps it stored, so the item falls back to the
    // icon and the program's name.
    choose(QStringLiteral("Show text in the panel"));
    EXPECT_EQ(tray->statusKey(), QStringLiteral("icon"));
    EXPECT_EQ(status->toolTip(), QStringLiteral("Pallimar"));
    EXPECT_EQ(status->label(), QString());

    // Turned on again before clearing, so that the icon returns because the text is empty and not
    // because the setting is off.
    choose(QStringLiteral("Show text in the panel"));
    editorAnswer = QString(); // Clear
    choose(QStringLiteral("Custom text…"));
    EXPECT_EQ(tray->statusKey(), QStringLiteral("icon"));
}

// A panel without labels: the choice says why it cannot be made, in the menu and in the window.
TEST_F(TrayTest, TheTextChoiceSaysWhyWhereThePanelShowsNoLabels) {
    panelShowsLabels = false;
    launchTray();
    const QAction* choice = action(QStringLiteral("Show text in the panel"));
    ASSERT_NE(choice, nullptr);
    EXPECT_FALSE(choice->isEnabled());
    // The reason has to stand right below the choice it explains. value() gives null past the end,
    // which the ASSERT catches.
    const QList<QAction*> items = tray->currentMenu()->actions();
    const QAction* reason = items.value(items.indexOf(choice) + 1);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), QStringLiteral("The panel here shows no text beside icons."));
    EXPECT_FALSE(reason->isEnabled());

    tray->showWindow();
    // The window gives the same answer: the box is disabled and the menu's own sentence stands
    // beside it.
    EXPECT_FALSE(control<QCheckBox>(TrayEntry::Id::menuBarText)->isEnabled());
    EXPECT_EQ(tray->window()->detail(TrayEntry::Id::menuBarText)->text(), reason->text());
    EXPECT_FALSE(tray->window()->detail(TrayEntry::Id::menuBarText)->isHidden());
}

// The entry's file is the state itself: choosing once creates it, choosing again deletes it, and
// the check mark follows.
TEST_F(TrayTest, OpenAtLoginWritesAndDeletesTheAutostartEntry) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    launchTray();
    const qsizetype renders = renderer.requests.size();
    choose(QStringLiteral("Open at login"));
    EXPECT_TRUE(QFile::exists(launchAgentURL()));
    EXPECT_TRUE(action(QStringLiteral("Open at login"))->isChecked());
    choose(QStringLiteral("Open at login"));
    EXPECT_FALSE(QFile::exists(launchAgentURL()));
    EXPECT_FALSE(action(QStringLiteral("Open at login"))->isChecked());
    // Opening at login has no effect on the picture, so neither choice may draw it again.
    EXPECT_EQ(renderer.requests.size(), renders);
}

// loginAsked is left out of the store here, which makes this a first start.
TEST_F(TrayTest, FirstStartAsksOnceAboutLoginAndYesTurnsItOn) {
    answerYes = true;
    launchTray();
    EXPECT_EQ(questions, 1);
    // Noted as asked, so that a later start does not ask again.
    EXPECT_EQ(store.boolean(QStringLiteral("loginAsked")), true);
    EXPECT_TRUE(QFile::exists(launchAgentURL()));
    EXPECT_TRUE(action(QStringLiteral("Open at login"))->isChecked());
}

// The helper launches the application as usual, so the checks below show that the tray stops the
// start by itself: no item, no login question, no autostart entry and no drawing.
TEST_F(TrayTest, TemporaryLocationShowsTheMoveAlertAndEnds) {
    temporary = true;
    languages = {QStringLiteral("pl-PL")};
    launchTray();
    // The system language pl-PL leads to the Polish alert although nothing has been chosen yet.
    EXPECT_EQ(moveAlerts, QStringList{"pl"});
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(tray->status(), nullptr);
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(QFile::exists(launchAgentURL()));
    EXPECT_TRUE(renderer.requests.isEmpty());
}

TEST_F(TrayTest, QuitEndsTheProgram) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    launchTray();
    choose(QStringLiteral("Quit until next login"));
    EXPECT_EQ(quits, 1);
}

TEST_F(TrayTest, ExclusiveChoicesAreRadioItems) {
    launchTray();
    for (const char* submenu :
         {"Fourth column", "Color palette", "Appearance", "Day highlight", "Language"}) {
        for (const QAction* item : action(QString::fromLatin1(submenu))->menu()->actions()) {
            // An exclusive action group is what makes checking one item uncheck the others, and it
            // lets a menu draw them as radio items.
            ASSERT_NE(item->actionGroup(), nullptr) << submenu;
            EXPECT_TRUE(item->actionGroup()->isExclusive()) << submenu;
        }
    }
    // A toggle stands alone and must belong to no group.
    EXPECT_EQ(action(QStringLiteral("Grain"))->actionGroup(), nullptr);
}

TEST_F(TrayTest, ASecondClickRaisesTheOpenDialogInsteadOfStackingAnother) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    // The error entry exists only while drawing fails, and the second half of the test needs it to
    // click on.
    renderer.failWhen = [](const WallpaperRequest&) {
        return std::optional(AppError{QStringLiteral("Renderer"), 1, QStringLiteral("Drawing failed")});
    };
    launchTray();
    // While a dialog runs, the panel still delivers clicks on the menu.
    tray->dialogs.editCustomText = [this](const QString& text, const QString&) {
        editorOpenedWith.append(text);
        // Chosen again from inside the open editor. This inner click must only raise the dialog;
        // if it opened another, the editor would call itself without end.
        choose(QStringLiteral("Custom text…"));
        return std::optional(QStringLiteral("front"));
    };
    tray->dialogs.details = [this](const std::optional<QString>&, const QString&) {
        detailsShown.append(QStringLiteral("shown"));
        choose(QStringLiteral("Error — retry within 5 minutes"));
    };
    choose(QStringLiteral("Custom text…"));
    choose(QStringLiteral("Error — retry within 5 minutes"));
    EXPECT_EQ(editorOpenedWith.size(), 1);
    EXPECT_EQ(detailsShown.size(), 1);
    // One raise for each inner click, in the order of the clicks, under the names the dialogs
    // carry.
    EXPECT_EQ(raised, (QStringList{customTextEditorName, errorDetailsName}));
    // The answer of the editor that was already open is still stored after the inner click.
    EXPECT_EQ(store.text(QStringLiteral("customText")), QStringLiteral("front"));
    // Once closed, the next click opens it again.
    choose(QStringLiteral("Custom text…"));
    EXPECT_EQ(editorOpenedWith.size(), 2);
}

TEST_F(TrayTest, TheItemAppearsWhenATrayDoesAndTheWindowWhenNoneDoes) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    statusNotifierHost = false;
    // The environment belongs to the whole process, so the old value is kept and put back for the
    // tests that follow.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    launchTray(); // 5 s after the start
    EXPECT_EQ(tray->status(), nullptr);
    EXPECT_EQ(tray->window(), nullptr);

    // launchTray() has already used 5 s, so this stops exactly when the window falls due.
    scheduler.advance(Tray::windowWithoutTrayAfter - 5s);
    ASSERT_NE(tray->window(), nullptr);
    EXPECT_TRUE(tray->window()->isVisible());
    EXPECT_FALSE(tray->window()->noTrayNotice()->isHidden());
    EXPECT_EQ(tray->window()->noTrayNotice()->text(),
              QStringLiteral("No tray was found, so the settings are in this window."));
    EXPECT_FALSE(tray->window()->skipAtStartBox()->isHidden());
    // Only GNOME needs an extension for a tray.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    // The notice is worded anew on refresh, from the desktop named in the environment at that
    // moment; the old value can be put back straight after.
    tray->window()->refresh();
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    EXPECT_EQ(
        tray->window()->noTrayNotice()->text(),
        QStringLiteral("No tray was found, so the settings are in this window. On GNOME, add an extension "
                       "that shows tray icons."));

    // A panel that starts later gets the item as soon as it says so; the open window stays.
    statusNotifierHost = true;
    traysChanged();
    ASSERT_NE(tray->status(), nullptr);
    // An item that comes late must get the menu that already exists.
    EXPECT_EQ(tray->status()->menu(), tray->currentMenu());
    EXPECT_TRUE(tray->window()->isVisible());
    EXPECT_TRUE(tray->window()->noTrayNotice()->isHidden());
    // The window opens by itself no more: the choice not to let it would concern nothing.
    EXPECT_TRUE(tray->window()->skipAtStartBox()->isHidden());
    qputenv("XDG_CURRENT_DESKTOP", desktop);
}

TEST_F(TrayTest, TheWindowStaysClosedWithATrayOrWhenTheUserSaidSo) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    launchTray();
    scheduler.advance(30s);
    EXPECT_NE(tray->status(), nullptr);
    EXPECT_EQ(tray->window(), nullptr);

    // Someone without a tray on purpose: no window at the start, but a second launch still shows it.
    tray.reset();
    app.reset();
    store.setBoolean(Tray::skipWindowKey, true);
    statusNotifierHost = false;
    launchTray();
    scheduler.advance(30s);
    EXPECT_EQ(tray->window(), nullptr);
    // The hook stands for a second launch. It shows the window whatever the stored choice says,
    // since this time the user asked for it.
    app->hooks.showWindow();
    ASSERT_NE(tray->window(), nullptr);
    EXPECT_TRUE(tray->window()->isVisible());
    EXPECT_TRUE(tray->window()->skipAtStartBox()->isChecked());
    // Unticking the box is stored at once, without closing the window.
    tray->window()->skipAtStartBox()->click();
    EXPECT_EQ(store.boolean(Tray::skipWindowKey), false);
}

// The desktop is asked only when it says that its trays changed: without a tray, nothing wakes the
// program for it.
TEST_F(TrayTest, TheTrayIsLookedForWhenTheDesktopAnnouncesAChangeAndAnXEmbedOneWhenItStays) {
    // `at` counts from the start of its case; the two flags hold from then until the next change.
    struct Change {
        milliseconds at;
        bool host;
        bool xembed;
    };
    // The two cases with an XEmbed tray at 1 s and a change at 2 s show that such a tray is not
    // taken at once: a host arriving a second later wins, and a tray gone by then is not reported.
    const struct {
        const char* name;
        bool hostAtStart;
        QList<Change> changes; // each announced by the desktop
        std::optional<TrayHost::Kind> found;
    } cases[] = {
        {"a host at the start", true, {}, TrayHost::Kind::statusNotifier},
        {"nothing, all day", false, {}, std::nullopt},
        {"a panel an hour later", false, {{1h, true, false}}, TrayHost::Kind::statusNotifier},
        {"a panel offering both, XEmbed first",
         false,
         {{1s, false, true}, {2s, true, true}},
         TrayHost::Kind::statusNotifier},
        {"XEmbed only", false, {{1s, false, true}}, TrayHost::Kind::xembed},
        {"an XEmbed tray that went again", false, {{1s, false, true}, {2s, false, false}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool host = c.hostAtStart, xembed = false;
        int looks = 0;
        auto made = std::make_unique<FakeTrayPresence>(host, xembed, looks);
        // The host owns the object and may drop it once a tray is found, so the loop below checks
        // that it is still there before it signals.
        const QPointer<TrayPresence> desktop = made.get();
        // The cases share one scheduler whose time is not set back, so times are reckoned from
        // here. For changes at 1 s and 2 s the loop advances 1 s, then start + 2 s less the start
        // + 1 s already reached, which is 1 s more.
        const milliseconds start = scheduler.elapsed();
        TrayHost trayHost(scheduler, std::move(made));
        std::optional<TrayHost::Kind> found;
        // Connected before start(), because a tray that is already there may be reported from
        // within that call.
        QObject::connect(&trayHost, &TrayHost::available, [&](TrayHost::Kind kind) { found = kind; });
        trayHost.start();
        for (const Change& change : c.changes) {
            scheduler.advance(start + change.at - scheduler.elapsed());
            host = change.host;
            xembed = change.xembed;
            if (desktop)
                emit desktop->mayHaveChanged();
        }
        // A whole day more, so that anything still scheduled would run and show up in the checks
        // below.
        scheduler.advance(24h);
        EXPECT_EQ(found, c.found);
        // At the start, at each change, and once more where an XEmbed tray had time to settle.
        EXPECT_LE(looks, 2 + c.changes.size());
        // No timer may be left over, whether a tray was found or not.
        EXPECT_EQ(scheduler.pendingCount(), 0U);
    }
}

// The question at the first start never sits behind the window: a window due while it is open (no
// tray came, or a second launch) opens once it is answered, showing the answer.
TEST_F(TrayTest, WithoutATrayTheLoginQuestionComesBeforeTheWindow) {
    statusNotifierHost = false;
    answerYes = true;
    // Starts as true, so the check below also fails if the question was never asked.
    bool windowDuringQuestion = true;
    // The window falls due while the question is open, as when it is answered after 10 s.
    whileAsking = [&] {
        // Asks for the window while the question is open. It must not exist yet, not even hidden.
        tray->showWindow(true);
        windowDuringQuestion = tray->window() != nullptr;
    };
    launchTray();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(windowDuringQuestion);
    // The request made during the question was kept: nobody asks again, and the window is there by
    // the end of the launch.
    ASSERT_NE(tray->window(), nullptr);
    EXPECT_TRUE(tray->window()->isVisible());
    EXPECT_FALSE(tray->window()->noTrayNotice()->isHidden());
    EXPECT_TRUE(control<QCheckBox>(TrayEntry::Id::login)->isChecked());
}

// A longer language widens the window around its centre, and every text still fits; a window made
// much larger (a tiling compositor) keeps its controls together.
TEST_F(TrayTest, TheWindowGrowsAroundItsCentreAndKeepsItsControlsTogether) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    statusNotifierHost = false; // the window's widest row has the choice not to open it at start
    launchTray();
    tray->showWindow(true);
    PallimarWindow* window = tray->window();
    // Taken once, before the first language change, so that small shifts from several changes
    // would add up and be noticed.
    const QPoint centre = window->geometry().center();
    const int start = window->width();
    int widest = start;
    // Polish comes first and last: returning to it shows that the window keeps the width a longer
    // language gave it.
    for (const char* language : {"pl", "en", "de", "fr", "pl"}) {
        SCOPED_TRACE(language);
        tray->choose(TrayEntry::Id::language, QString::fromLatin1(language));
        EXPECT_GE(window->width(), window->sizeHint().width());
        EXPECT_GE(window->width(), widest); // never narrower under the pointer
        widest = window->width();
        // A pixel or two is allowed, as halving an odd difference in width cannot keep the centre
        // exactly.
        EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 2);
    }
    EXPECT_GT(widest, start); // French needs more room than Polish

    window->resize(3000, 2000);
    // The palette's control and the quit button serve as the top and the bottom of the controls;
    // the distance between them tells whether they were pulled apart.
    const QWidget* first = window->control(TrayEntry::Id::palette);
    const QWidget* last = window->control(TrayEntry::Id::quit);
    const int top = first->mapTo(window, QPoint(0, 0)).y();
    const int bottom = last->mapTo(window, QPoint(0, last->height())).y();
    EXPECT_LE(bottom - top, window->sizeHint().height());
    // The controls may span at most 100 average characters. With characters of 8 pixels that is
    // 800 of the 3000 pixels, so controls stretched to the full width would fail.
    EXPECT_LE(last->mapTo(window, QPoint(last->width(), 0)).x() - first->mapTo(window, QPoint(0, 0)).x(),
              window->fontMetrics().averageCharWidth() * 100);
}

TEST_F(TrayTest, TheWindowOffersTheMenusChoicesAndActsThroughThem) {
    store.setBoolean(QStringLiteral("loginAsked"), true);
    launchTray();
    tray->showWindow();
    PallimarWindow* window = tray->window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pallimar"));
    EXPECT_TRUE(window->noTrayNotice()->isHidden());
    EXPECT_TRUE(window->control(TrayEntry::Id::error)->isHidden());
    EXPECT_TRUE(window->control(TrayEntry::Id::desktopNote)->isHidden());

    // Every entry of the menu but its heading, under the menu's title.
    for (const TrayEntry& entry : tray->entries()) {
        // The heading only names the program, which the window's title already does.
        if (entry.id == TrayEntry::Id::heading)
            continue;
        ASSERT_NE(window->control(entry.id), nullptr) << entry.title.toStdString();
        // The accessible name is the menu's title, so a screen reader says the same in both
        // places.
        EXPECT_EQ(window->control(entry.id)->accessibleName(), entry.title);
    }
    auto* palette = control<QComboBox>(TrayEntry::Id::palette);
    ASSERT_EQ(palette->count(), 13);
    EXPECT_EQ(palette->currentData(), QStringLiteral("seasonal"));
    EXPECT_EQ(palette->itemText(0), QStringLiteral("12 moods of the year"));

    // A choice and a toggle: stored, drawn, and shown by the menu too.
    const qsizetype renders = renderer.requests.size();
    const int ocean = palette->findData(QStringLiteral("ocean"));
    palette->setCurrentIndex(ocean);
    // Setting the index from code does not emit activated(), which QComboBox keeps for a choice by
    // the user, so the test emits it by hand.
    emit palette->activated(ocean);
    EXPECT_EQ(store.text(QStringLiteral("palette")), QStringLiteral("ocean"));
    EXPECT_GT(renderer.requests.size(), renders);
    EXPECT_EQ(checkedIn(QStringLiteral("Color palette")), QStringList{"ocean"});
    auto* appearance = control<QComboBox>(TrayEntry::Id::appearance);
    const int automatic = appearance->findData(QStringLiteral("auto"));
    ASSERT_EQ(automatic, 4); // after the four appearances
    EXPECT_EQ(appearance->itemText(automatic), QStringLiteral("Automatic (light or dark, as the desktop)"));
    appearance->setCurrentIndex(automatic);
    emit appearance->activated(automatic);
    EXPECT_EQ(store.text(QStringLiteral("appearance")), QStringLiteral("auto"));
    EXPECT_EQ(checkedIn(QStringLiteral("Appearance")), QStringList{"auto"});
    // click() acts like the user's click and sends its signals itself, so nothing has to be
    // emitted here.
    control<QCheckBox>(TrayEntry::Id::gradient)->click();
    EXPECT_EQ(store.boolean(QStringLiteral("gradient")), false);
    EXPECT_FALSE(action(QStringLiteral("Strong gradient"))->isChecked());

    // A change made in the menu shows in the window, in the new language.
    choose(QStringLiteral("Deutsch"));
    EXPECT_EQ(control<QCheckBox>(TrayEntry::Id::grain)->text(), QStringLiteral("Körnung"));
    // The data behind the items does not depend on the language, so the selection can be compared
    // after the titles were translated.
    EXPECT_EQ(control<QComboBox>(TrayEntry::Id::language)->currentData(), QStringLiteral("de"));
    EXPECT_EQ(control<QComboBox>(TrayEntry::Id::palette)->currentData(), QStringLiteral("ocean"));
    EXPECT_EQ(window->skipAtStartBox()->text(), QStringLiteral("Dieses Fenster beim Start nicht öffnen"));

    control<QPushButton>(TrayEntry::Id::customText)->click();
    // No custom text is stored, so only the language follows the bar. The editor answers with
    // Cancel by default and changes nothing.
    EXPECT_EQ(editorOpenedWith, QStringList{"|de"});
    control<QPushButton>(TrayEntry::Id::quit)->click();
    EXPECT_EQ(quits, 1);
}

} // namespace
} // namespace pallimar
