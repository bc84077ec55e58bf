#include "app/TrayProgram.h"

#include "app/App.h"
#include "app/Folders.h"
#include "app/RunningCopy.h"
#include "app/SingleInstance.h"
#include "app/linux/DesktopStyleReader.h"
#include "app/linux/DisplayCheck.h"
#include "app/linux/LinuxDesktopPictures.h"
#include "app/linux/LinuxSystemEvents.h"
#include "app/linux/QtScreenSource.h"
#include "calendar/SystemClock.h"
#include "core/BundleIdentifier.h"
#include "core/Log.h"
#include "core/QtScheduler.h"
#include "core/Resources.h"
#include "core/SettingsStore.h"
#include "l10n/AppLanguage.h"
#include "l10n/ErrorText.h"
#include "l10n/Translation.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace pallimar {

int runTrayProgram(int argc, char** argv, const TrayPlugIn& plugIn) {
    const auto store = JsonSettingsStore::open(JsonSettingsStore::defaultPath());
    // Where Qt cannot start, it aborts with advice about reinstalling; say what is really wrong instead.
    if (const std::optional<QString> problem = displayProblem(preferredAppLanguage(*store))) {
        QTextStream(stderr) << *problem << '\n';
        return 2;
    }
    QApplication application(argc, argv);
    // A tray program: closing a dialog must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const SingleInstance instance(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                      .filePath(bundleIdentifier() + QStringLiteral(".lock")));
    if (const std::optional<AppError>& problem = instance.problem()) {
        QTextStream(stderr) << "pallimar: " << describe(*problem, preferredAppLanguage(*store)) << '\n';
        return 1;
    }
    if (!instance.acquired()) {
        // Started again, from the launcher or autostart: the running copy shows its window instead.
        if (RunningCopy::activateRunning(QDBusConnection::sessionBus()))
            return 0;
        QTextStream(stderr) << QStringLiteral("pallimar: ")
                            << tr(QStringLiteral("aplikacja już działa"), preferredAppLanguage(*store))
                            << '\n';
        return 1;
    }

    SystemClock clock;
    QtScheduler scheduler;
    const DesktopKind kind = desktopKind(QProcessEnvironment::systemEnvironment());
    QtScreenSource screens(outputPixelQuery(kind, QGuiApplication::platformName()));
    const std::unique_ptr<DesktopPictures> desktop = desktopPicturesForSession(screens, wallpaperFolder());
    LinuxSystemEvents systemEvents(QDBusConnection::systemBus());
    DesktopStyleReader desktopStyle(
        QDBusConnection::sessionBus(),
        kind == DesktopKind::Kde ? DesktopStyleReader::Fallback::kdeglobals
                                 : DesktopStyleReader::Fallback::gnomeSettings,
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("kdeglobals")));
    systemEvents.setDesktopStyle(desktopStyle.style());
    QObject::connect(&desktopStyle, &DesktopStyleReader::changed, &systemEvents, [&] {
        logLine(desktopStyle.describe());
        systemEvents.setDesktopStyle(desktopStyle.style());
    });
    WallpaperRenderer renderer(Resources::forExecutable());
    App app(AppParts{*store, clock, scheduler, screens, *desktop, systemEvents, renderer, wallpaperFolder(),
                     libraryFolder(), [] { return systemPreferredLanguages(); }});
    const std::unique_ptr<QObject> tray = plugIn(app, *store);
    RunningCopy runningCopy(QDBusConnection::sessionBus(), [&app] { app.hooks.showWindow(); });
    runningCopy.publish();
    // Launch once the loop runs, as a finished launch would: a quit asked for while launching (after
    // the move alert) then ends the loop instead of being lost before it starts.
    QMetaObject::invokeMethod(&app, &App::launch, Qt::QueuedConnection);
    return application.exec();
}

} // namespace pallimar
