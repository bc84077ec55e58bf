#pragma once

#include "calendar/AgendaSource.h"
#include "core/AppError.h"
#include "google/OfflineAgenda.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace pallimar {

class App;
class GoogleCalendarController;
class GoogleCalendarWindow;
class SettingsStore;
class Tray;

// Today's events for a start without network: beside the wallpapers, which show the same titles, and
// as private as they are.
OfflineAgenda offlineAgendaBesideWallpapers();

// Google Calendar in the running program: the controller, made on first use, as the first source of
// the app's agenda, and in the tray menu (the selection window, opened from the menu and refreshed
// with it). A client file the user adds while Google is unconfigured gets a new controller at once,
// made by the same factory.
class GoogleCalendarFeature : public QObject, public AgendaSource {
    Q_OBJECT
public:
    // Makes the controller for the client files found now; called again after the user adds one.
    using ControllerFactory = std::function<std::unique_ptr<GoogleCalendarController>()>;

    GoogleCalendarFeature(App& app, ControllerFactory makeController, QObject* parent = nullptr);
    ~GoogleCalendarFeature() override;

    // The program's calendar: the user's or the bundled OAuth client, the keyring and the desktop's browser;
    // owned by `tray`, whose menu opens its window.
    static GoogleCalendarFeature* forThisProgram(App& app, Tray& tray, SettingsStore& store);

    // Joins the app's agenda and fills the tray's window hooks.
    void install(Tray& tray);

    void setOnChange(std::function<void()> onChange) override;
    void restore() override;
    void tick(bool enabled, bool force) override;
    QList<AgendaEvent> events() const override;
    // Google's failures are told by its own window, not by the agenda's failure.
    SourceState state() const override;

    GoogleCalendarController& controller();
    // Opens the selection window, made on first use, in front.
    void openWindow();
    // Redraws the window if it was ever opened.
    void refreshWindow();
    GoogleCalendarWindow* window() const { return window_.get(); }
    // Copies the client file at `path` into the user's configuration folder and, when it is a
    // desktop client, replaces the unconfigured controller with one that uses it.
    Status useClientFile(const QString& path);

private:
    QString language() const;

    App& app_;
    ControllerFactory makeController_;
    std::function<void()> onChange_;
    std::unique_ptr<GoogleCalendarController> controller_;
    std::unique_ptr<GoogleCalendarWindow> window_;
};

} // namespace pallimar
