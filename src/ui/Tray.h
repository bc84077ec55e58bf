#pragma once

#include "system/LoginItem.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace pallimar {

class App;
class SettingsStore;

// The program's only surface: one tray item whose menu changes every setting. The menu is rebuilt
// from scratch whenever anything it shows may have changed, in the interface language.
class Tray : public QObject {
    Q_OBJECT
public:
    Tray(App& app, SettingsStore& store, LoginItem loginItem, QObject* parent = nullptr);
    ~Tray() override;

    // The tray of the running program, installed into `app`: launch at login for this executable, and
    // the application's icon and desktop entry name for its windows.
    static std::unique_ptr<Tray> forThisProgram(App& app, SettingsStore& store);

    // Fills the app's hooks: the location check, the tray item, the menu, the status title and
    // launch at login.
    void install();

    // Whether the program may run from where it is; tells the user to move it first if not.
    bool mayRun();
    void createStatusItem();
    void menu();
    void refreshStatusTitle();

    QSystemTrayIcon* status() const { return status_.get(); }
    QMenu* currentMenu() const { return menu_.get(); }
    // "icon", or "text|" followed by the text: the title mode last applied.
    const QString& statusKey() const { return statusKey_; }

    // Menu actions. The selections read the chosen item's value.
    void details();
    void editCustomText();
    void toggleMenuBarText();
    void toggleLogin();
    void toggleGradient();
    void selectFourthContent(const QAction* item);
    void openGoogleCalendar();
    void selectPalette(const QAction* item);
    void selectAppearance(const QAction* item);
    void toggleGrain();
    void selectHighlight(const QAction* item);
    void selectLanguage(const QAction* item);
    void quit();

    // What the actions show or end; tests replace the dialogs and the end of the program.
    struct Dialogs {
        std::function<std::optional<QString>(const QString& text, const QString& language)> editCustomText;
        std::function<void(const std::optional<QString>& errorText, const QString& language)> details;
        std::function<bool(const QString& language)> askLaunchAtLogin;
        std::function<void(const QString& language)> moveAlert;
        std::function<bool()> temporaryLocation;
        std::function<void()> quit;
    } dialogs;
    // The calendar selection window, once something provides it: open it, and refresh it with the menu.
    std::function<void()> showGoogleCalendar = [] {};
    std::function<void()> refreshGoogleCalendar = [] {};

private:
    QString language() const;
    void fillMenu(QMenu& root);

    App& app_;
    SettingsStore& store_;
    LoginItem loginItem_;
    std::unique_ptr<QSystemTrayIcon> status_;
    std::unique_ptr<QMenu> menu_;
    QString statusKey_;
};

} // namespace pallimar
