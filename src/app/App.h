#pragma once

#include "app/DesktopPictures.h"
#include "app/Renderer.h"
#include "app/Screen.h"
#include "app/Settings.h"
#include "app/SystemEvents.h"
#include "app/Wallpapers.h"
#include "calendar/AgendaEvent.h"
#include "calendar/AgendaSource.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "core/SettingsStore.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace pallimar {

using namespace std::chrono_literals;

// What the application is made of; the program passes the real ones, tests pass fakes.
struct AppParts {
    SettingsStore& store;
    const Clock& clock;
    Scheduler& scheduler;
    const ScreenSource& screens;
    DesktopPictures& desktop;
    SystemEvents& systemEvents;
    Renderer& renderer;
    QString wallpaperFolder;
    QString libraryFolder;
    // The system's preferred languages, asked on every pass while the language follows the system.
    std::function<QStringList()> preferredLanguages;
};

// The places where the tray, launch at login and the calendar plug into the update cycle. Each one
// does nothing until its owner fills it in.
struct AppHooks {
    // False when the program must not run from where it is; the hook has told the user.
    std::function<bool()> mayRun = [] { return true; };
    std::function<void()> createStatusItem = [] {};
    // Rebuilds the menu, which also refreshes the status title.
    std::function<void()> rebuildMenu = [] {};
    std::function<void()> refreshStatusTitle = [] {};
    // Rewrites the autostart entry when launch at login is on, so it names the program's current path.
    std::function<void()> refreshLoginItem = [] {};
    std::function<void()> askLaunchAtLoginOnce = [] {};
    // Someone started the program again while it runs: show its window, in front.
    std::function<void()> showWindow = [] {};
    // Today's events: their change callback, the periodic tick, the events, the restore at start. The
    // app points them at `App::agenda()`.
    std::function<void(std::function<void()> onChange)> setCalendarOnChange;
    std::function<void(bool enabled, bool force)> tickCalendar;
    std::function<QList<AgendaEvent>()> calendarEvents;
    std::function<void()> restoreCalendar;
};

// The application: owns the settings and keeps a current wallpaper on every screen — on a new day,
// after a setting, screen, time zone, language or event change, after waking, and again after a
// failure. Everything runs on the main thread.
class App : public QObject {
    Q_OBJECT
public:
    static constexpr milliseconds heartbeat = 20s;
    static constexpr milliseconds retryAfter = 300s;
    static constexpr milliseconds cleanupAfter = 2s;

    // Reads and validates every setting; nothing else happens until launch().
    explicit App(AppParts parts, QObject* parent = nullptr);
    ~App() override;

    AppHooks hooks;

    // Start of the program: refuses to run from a temporary place, creates the tray, starts services.
    void launch();
    void startServices();

    // One pass of the update cycle. An unforced pass renders only when something changed and no wait
    // (after a failure, after display events) is running; a forced one renders and applies at once.
    void update(bool force);
    // Asks for a re-application `after` from now; a burst of requests gives one pass after the last.
    void scheduleDisplayUpdate(milliseconds after);
    // Deletes wallpaper files no screen uses, once every screen shows its prepared file.
    void pruneOldWallpapers();

    // Settings, each saved at once and followed by a forced update (the menu-bar text only rebuilds
    // the menu). Invalid choices (an unknown language or fourth-column value) are ignored entirely.
    const AppSettings& settings() const { return settings_; }
    // The main thread's timers, for the parts plugged into the app.
    Scheduler& scheduler() const { return parts_.scheduler; }
    void chooseLanguage(const QString& mode);
    void setCustomText(const QString& text);
    void chooseFourthContent(const QString& rawValue);
    void choosePalette(const QString& id);
    void chooseAppearance(const AppearanceChoice& appearance);
    void chooseHighlight(Highlight highlight);
    void toggleGradient();
    void toggleGrain();
    void toggleReadableText();
    void toggleTextInMenuBar();

    // What the last failed attempt tells the user, in the interface language; absent after a success.
    std::optional<QString> errorText() const;
    // Why changes to the settings last only for this run, while the settings cannot be written.
    std::optional<QString> settingsErrorText() const;
    // Screens where the user put a picture of their own keep it; this shows ours there again.
    void showOurWallpaperAgain();
    std::optional<QString> desktopNote() const { return parts_.desktop.menuNote(); }
    const Wallpapers& wallpapers() const { return wallpapers_; }
    // Where the fourth column's events come from; a source joins with `agenda().add`.
    AgendaSources& agenda() { return agenda_; }
    // The render key of the current state (also what the last successful attempt used, if current).
    QString renderKey(const QDateTime& now, const QList<Screen>& screens,
                      const QList<AgendaEvent>& events) const;

private:
    void settingsChanged();
    // Readable text: chosen by the user or asked for by the desktop.
    bool contrastHelp() const;
    void save(const Status& written);
    void migrateSettings();
    void connectSystemEvents();
    QList<AgendaEvent> passEvents() const;
    // SHA-256 of the events' JSON encoding, in lower-case hexadecimal.
    QString eventsDigest(const QList<AgendaEvent>& events) const;
    WallpaperRequest request(const QDateTime& now, const QList<AgendaEvent>& events) const;
    // Automatic appearance on a desktop that switches pictures with its style by itself: both the
    // light and the dark render are handed over, and a switch of style needs no new render.
    bool rendersBothStyles() const;
    void recordSuccess(const QString& key);
    void recordFailure(const AppError& error);
    void scheduleCleanup(milliseconds after);
    // After a failed attempt: deletes the wallpaper files no screen may show, so a desktop that keeps
    // refusing does not fill the folder day by day.
    void pruneUnusedWallpapers(const QList<Screen>& screens);

    AppParts parts_;
    AppSettings settings_;
    Wallpapers wallpapers_;
    AgendaSources agenda_;

    QString lastKey_;
    bool needsReapply_ = true;
    std::optional<QDateTime> nextRetryAt_;    // absent: no wait
    std::optional<QDateTime> displayReadyAt_; // absent: no wait
    Scheduler::TaskId pendingDisplayUpdate_ = 0;
    Scheduler::TaskId pendingCleanup_ = 0;
    std::optional<AppError> error_;
    mutable QList<AgendaEvent> digestedEvents_;
    mutable QString digest_;
};

} // namespace pallimar
