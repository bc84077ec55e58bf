/*
 * Connects Google Calendar to the program: to the app's agenda as a source of events, and to the
 * tray as a window opened from its menu. The agenda's calls are forwarded to a controller that is
 * made when first needed and can be replaced while the program runs. The factory and the change
 * callback are kept for that replacement, so the new controller is built the same way and reports
 * to the same listener.
 */
#include "ui/GoogleCalendarFeature.h"

#include "app/App.h"
#include "app/Folders.h"
#include "calendar/SystemClock.h"
#include "core/BundleIdentifier.h"
#include "core/Log.h"
#include "core/QtScheduler.h"
#include "core/Resources.h"
#include "google/GoogleCalendarController.h"
#include "google/linux/DesktopUrlOpener.h"
#include "l10n/ErrorText.h"
#include "ui/GoogleCalendarWindow.h"
#include "ui/Tray.h"

#include <QDir>
#include <QFileInfo>

namespace pallimar {

OfflineAgenda offlineAgendaBesideWallpapers() {
    return OfflineAgenda(QDir(wallpaperFolder()).filePath(QStringLiteral("agenda.json")),
                         [](const QString& path, const QByteArray& data) -> Status {
                             // The folder has to exist before the file is written; if it can't be
                             // made, its error is returned and no write is tried.
                             if (Status folder = ensurePrivateFolder(QFileInfo(path).path()); !folder)
                                 return folder;
                             return writePrivateFile(path, data);
                         });
}

GoogleCalendarFeature::GoogleCalendarFeature(App& app, ControllerFactory makeController, QObject* parent)
    : QObject(parent)
    , app_(app)
    , makeController_(std::move(makeController)) {}

// Defined here because deleting through the unique_ptrs needs the complete window and controller
// types. Members are destroyed in reverse order of declaration: the window before the controller
// it points to, and the controller before the factory.
GoogleCalendarFeature::~GoogleCalendarFeature() = default;

GoogleCalendarFeature* GoogleCalendarFeature::forThisProgram(App& app, Tray& tray, SettingsStore& store) {
    struct Platform {
        SystemClock clock;
        QtScheduler scheduler;
        DesktopUrlOpener browser;
        OfflineAgenda offlineAgenda = offlineAgendaBesideWallpapers();
    };
    // Shared with the factory below, which keeps it alive as long as the feature holds that
    // factory. Every controller it makes therefore uses the same clock, scheduler, browser and
    // offline agenda. `store` is only captured by reference and must outlive the feature.
    auto platform = std::make_shared<Platform>();
    auto* feature = new GoogleCalendarFeature(
        app,
        [platform, &store] {
            return GoogleCalendarController::create(
                bundleIdentifier(),
                GoogleOAuthConfiguration::find(GoogleOAuthConfiguration::userFolder(),
                                               Resources::forExecutable()),
                {store, platform->clock, platform->scheduler, &platform->offlineAgenda}, platform->browser);
        },
        &tray);
    feature->install(tray);
    return feature;
}

void GoogleCalendarFeature::install(Tray& tray) {
    app_.agenda().add(*this);
    tray.showGoogleCalendar = [this] { openWindow(); };
    tray.refreshGoogleCalendar = [this] { refreshWindow(); };
}

void GoogleCalendarFeature::setOnChange(std::function<void()> onChange) {
    // A copy stays here for useClientFile, which has to give the same callback to a new
    // controller.
    onChange_ = onChange;
    controller().onChange = std::move(onChange);
}

void GoogleCalendarFeature::restore() {
    controller().restore();
}

void GoogleCalendarFeature::tick(bool enabled, bool force) {
    controller().tick(enabled, force);
}

// Being const, this can't make the controller; until something else has made it, the agenda gets
// an empty list.
QList<AgendaEvent> GoogleCalendarFeature::events() const {
    return controller_ ? controller_->events() : QList<AgendaEvent>{};
}

SourceState GoogleCalendarFeature::state() const {
    return controller_ ? controller_->sourceState() : SourceState::unused;
}

GoogleCalendarController& GoogleCalendarFeature::controller() {
    if (!controller_)
        controller_ = makeController_();
    return *controller_;
}

QString GoogleCalendarFeature::language() const {
    return app_.settings().language;
}

void GoogleCalendarFeature::openWindow() {
    if (!window_) {
        window_ = std::make_unique<GoogleCalendarWindow>(controller(), [this] { return language(); });
        // The window offers its client file button only when this hook is set. The constructor's
        // own refresh ran without it, so the refresh in present brings the button up.
        window_->useClientFile = [this](const QString& path) { return useClientFile(path); };
    }
    window_->present();
}

Status GoogleCalendarFeature::useClientFile(const QString& path) {
    const Result<GoogleOAuthConfiguration> installed =
        GoogleOAuthConfiguration::install(path, GoogleOAuthConfiguration::userFolder());
    if (!installed) {
        logLine(QStringLiteral("Google client file not taken: %1").arg(logText(installed.error())));
        return std::unexpected(installed.error());
    }
    logLine(QStringLiteral("Google client file added to %1").arg(GoogleOAuthConfiguration::userFolder()));
    // The controller it replaces is unconfigured: no account, no fetch, nothing pending to lose.
    std::unique_ptr<GoogleCalendarController> fresh = makeController_();
    // The order matters: the callback is set before restore, so changes reported during it are
    // heard, and the window is moved to the new controller before the assignment below destroys
    // the old one.
    fresh->onChange = onChange_;
    if (window_)
        window_->setController(*fresh);
    controller_ = std::move(fresh);
    controller_->restore();
    if (onChange_)
        onChange_();
    return {};
}

void GoogleCalendarFeature::refreshWindow() {
    if (window_)
        window_->refresh();
}

} // namespace pallimar
