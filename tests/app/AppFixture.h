#pragma once

#include "app/App.h"
#include "support/FakeClock.h"
#include "support/FakeDesktopPictures.h"
#include "support/FakeRenderer.h"
#include "support/FakeScheduler.h"
#include "support/FakeScreenSource.h"
#include "support/FakeSystemEvents.h"
#include "support/LogCapture.h"
#include "support/MemorySettingsStore.h"
#include "support/TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace pallimar::fakes {

// The application on fakes and virtual time: two screens, English, noon of 16 December 2026 (UTC).
class AppFixture : public testing::Test {
protected:
    App& launch() {
        app = std::make_unique<App>(AppParts{store, clock, scheduler, screens, *desktopInUse, systemEvents,
                                             renderer, wallpaperFolder(), home.dataHome(),
                                             [this] { return languages; }});
        app->hooks.rebuildMenu = [this] { ++menuBuilds; };
        app->hooks.tickCalendar = [this](bool enabled, bool force) {
            ++passes;
            if (force)
                forcedTicks.append(enabled);
        };
        app->hooks.calendarEvents = [this] { return events; };
        app->launch();
        return *app;
    }

    // Launches and lets the first attempt (1 s after launch) and its cleanup (2 s later) run.
    App& launchSettled() {
        launch();
        scheduler.advance(5s);
        EXPECT_EQ(app->errorText(), std::nullopt);
        return *app;
    }

    QString wallpaperFolder() const { return QDir(home.dataHome()).filePath(QStringLiteral("Orvelle")); }

    QStringList wallpaperFiles() const {
        return QDir(wallpaperFolder())
            .entryList({QStringLiteral("ekran-*")}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString preparedFile(const QString& screen) const {
        return app->wallpapers().preparedByScreen().value(screen);
    }

    // Moves virtual time forward in small steps until `done` holds or `limit` passed; how long it took.
    template <typename Done> milliseconds waitFor(Done done, milliseconds limit, milliseconds step = 100ms) {
        milliseconds waited{0};
        while (!done() && waited < limit) {
            scheduler.advance(step);
            waited += step;
        }
        return waited;
    }

    TempHome home;
    LogCapture log;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc())};
    FakeScheduler scheduler{clock};
    MemorySettingsStore store;
    FakeScreenSource screens{{makeScreen(QStringLiteral("DP-1"), 1440, 900, 2),
                              makeScreen(QStringLiteral("HDMI-1"), 1920, 1080, 1, 1440)}};
    FakeDesktopPictures desktop;
    DesktopPictures* desktopInUse = &desktop; // a test may run the cycle on a real desktop's backend
    FakeSystemEvents systemEvents;
    FakeRenderer renderer;
    QStringList languages{QStringLiteral("en-US")};
    QList<AgendaEvent> events;
    std::unique_ptr<App> app;
    int menuBuilds = 0;
    int passes = 0;
    QList<bool> forcedTicks;
};

} // namespace pallimar::fakes
