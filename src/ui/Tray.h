#pragma once

#include "system/LoginItem.h"
#include "ui/StatusItem.h"
#include "ui/TrayHost.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace pallimar {

class App;
class PallimarWindow;
class SettingsStore;

// One thing the menu offers, described once for the menu and for the Pallimar window.
struct TrayEntry {
    enum class Id {
        heading,
        error,
        settingsError,    // the settings cannot be written
        calendarError,    // no source of events works
        desktopNote,      // how the desktop shows the pictures, where that needs saying
        usersWallpaper,   // a screen keeps a picture the user put there
        showOurWallpaper, // puts ours back on such screens
        customText,
        menuBarText,
        login,
        gradient,
        fourthColumn,
        googleCalendar,
        calendars, // the desktop's calendars and further ones
        palette,
        appearance,
        grain,
        readableText,
        highlight,
        language,
        quit
    };
    enum class Kind { heading, command, toggle, choice };
    struct Choice {
        QString value;
        QString title;
    };

    Id id = Id::heading;
    Kind kind = Kind::heading;
    QString title;
    bool checked = false; // a toggle's state
    bool enabled = true;
    QList<Choice> choices; // a choice's options, in order
    QString current;       // the value of the chosen option
    QString detail;        // an error entry: what failed and why; a disabled one: why it is
};

// A StatusNotifierItem of our own on the session bus, or Qt's XEmbed icon.
std::unique_ptr<StatusItem> makeStatusItem(TrayHost::Kind kind);

// The program's surfaces: one tray item whose menu changes every setting, as soon as the desktop
// offers a tray, and the Pallimar window, which offers the same for desktops without one. The menu is
// rebuilt from scratch whenever anything it shows may have changed, in the interface language.
class Tray : public QObject {
    Q_OBJECT
public:
    // Without a tray this long after the start, the Pallimar window opens by itself.
    static constexpr milliseconds windowWithoutTrayAfter = std::chrono::seconds(10);

    Tray(App& app, SettingsStore& store, LoginItem loginItem, QObject* parent = nullptr);
    ~Tray() override;

    // The tray of the running program, installed into `app`: launch at login for this executable, and
    // the application's icon and desktop entry name for its windows.
    static std::unique_ptr<Tray> forThisProgram(App& app, SettingsStore& store);

    // Fills the app's hooks: the location check, the tray item, the menu, the status title, launch at
    // login and the window.
    void install();

    // Whether the program may run from where it is; tells the user to move it first if not.
    bool mayRun();
    // Waits for a tray to put the item into, and opens the window when none comes.
    void createStatusItem();
    void menu();
    void refreshStatusTitle();

    // What the menu offers now, in the menu's order.
    QList<TrayEntry> entries() const;
    // Runs a command or flips a toggle; `choose` picks a value of a choice.
    void trigger(TrayEntry::Id id);
    void choose(TrayEntry::Id id, const QString& value);

    StatusItem* status() const { return status_.get(); }
    QMenu* currentMenu() const { return menu_.get(); }
    // "icon", or "text|" followed by the text: the title mode last applied.
    const QString& statusKey() const { return statusKey_; }

    // The Pallimar window, in front; `noTray` adds the line that explains why it opened by itself.
    void showWindow(bool noTray = false);
    PallimarWindow* window() const { return window_.get(); }
    // Setting: the window does not open by itself when there is no tray.
    static inline const QString skipWindowKey = QStringLiteral("skipWindowWithoutTray");

    // Menu actions.
    void details();
    void settingsDetails();
    void editCustomText();
    void toggleLogin();
    void openGoogleCalendar();
    void openCalendars();
    void quit();

    // What the actions show or end; tests replace the dialogs and the end of the program.
    struct Dialogs {
        std::function<std::optional<QString>(const QString& text, const QString& language)> editCustomText;
        std::function<void(const std::optional<QString>& errorText, const QString& language)> details;
        std::function<void(const QString& errorText, const QString& language)> settingsDetails;
        std::function<bool(const QString& language)> askLaunchAtLogin;
        std::function<void(const QString& language)> moveAlert;
        std::function<bool()> temporaryLocation;
        std::function<void()> quit;
        // Brings an open dialog (custom text, error details) to the front instead of a second one.
        std::function<void(const QString& objectName)> raise;
    } dialogs;
    // Where trays come from; tests say whether there is one, and when that changes.
    std::function<std::unique_ptr<TrayPresence>()> trayPresence = TrayPresence::ofDesktop;
    // The tray item for the kind of tray found; tests put in their own.
    std::function<std::unique_ptr<StatusItem>(TrayHost::Kind)> statusItem = makeStatusItem;
    // The calendar selection window, once something provides it: open it, and refresh it with the menu.
    std::function<void()> showGoogleCalendar = [] {};
    std::function<void()> refreshGoogleCalendar = [] {};
    // The Calendars window, likewise.
    std::function<void()> showCalendars = [] {};
    std::function<void()> refreshCalendars = [] {};

    // The interface language of every text shown.
    QString language() const;

private:
    void trayAppeared(TrayHost::Kind kind);
    void fillMenu(QMenu& root);
    // Runs `show` unless the dialog `name` is already open, which then comes to the front.
    void once(const QString& name, const std::function<void()>& show);

    App& app_;
    SettingsStore& store_;
    LoginItem loginItem_;
    std::unique_ptr<TrayHost> host_;
    std::unique_ptr<StatusItem> status_;
    bool labelShown_ = false; // the panel shows the item's label
    bool asking_ = false;     // the question whether to open at login is open
    bool windowAfterQuestion_ = false;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<PallimarWindow> window_;
    QString statusKey_;
    QStringList openDialogs_;
};

} // namespace pallimar
