/*
 * Drives one app through 1440 simulated hours on the fake clock and scheduler of the fixture. Each
 * turn of the loop first makes the changes due in that hour and then advances the time, so
 * heartbeats, retries and cleanups run between them. The periods differ, so the changes meet in
 * ever new combinations. The checks come only at the end, on the state left behind.
 */
#include "AppFixture.h"

namespace pallimar {
namespace {

using fakes::makeScreen;

class Soak : public fakes::AppFixture {};

// Sixty days of a running program: new days, changing settings and events, a monitor unplugged and
// back, a render failure a week. Afterwards one file per screen is left and no task has leaked.
TEST_F(Soak, SixtyDaysLeaveOneFilePerScreenAndNoLeakedTasks) {
    clock.setTimeZone(QTimeZone("Europe/Warsaw"));
    int rendersSinceFailure = 0;
    bool failNext = false;
    // Called for every render request. The counter is never reset, so it ends as the total for the
    // run; failNext is used up by the first request after it is set.
    renderer.failWhen = [&](const WallpaperRequest&) -> std::optional<AppError> {
        ++rendersSinceFailure;
        if (!failNext)
            return std::nullopt;
        failNext = false;
        return AppError{QStringLiteral("Renderer"), 1, QStringLiteral("The bitmap could not be created.")};
    };
    launch();
    const QString palettes[] = {"sage", "ocean", "rose", "seasonal"};
    // Kept as a copy, so that the monitor comes back with the same identifier.
    const Screen unplugged = screens.list.back();
    int failures = 0;
    for (int hour = 0; hour < 60 * 24; ++hour) {
        if (hour % 3 == 0) {
            const QDateTime start = clock.now().addSecs(3600);
            events = {AgendaEvent{QStringLiteral("k%1").arg(hour), QStringLiteral("Meeting %1").arg(hour),
                                  start, start.addSecs(1800), false}};
        }
        // Hours 0, 5, 10 and 15 take the four palettes in turn and hour 20 starts over, so each
        // choice differs from the one before.
        if (hour % 5 == 0)
            app->choosePalette(palettes[(hour / 5) % 4]);
        if (hour % 24 == 7)
            app->chooseFourthContent((hour / 24) % 2 ? QStringLiteral("both") : QStringLiteral("text"));
        // True at hours 30, 198 and so on up to 1374, which makes the nine failures expected
        // below.
        if (hour % (24 * 7) == 30) {
            failNext = true;
            ++failures;
        }
        // Six times in the run, from hour 100 to hour 1300, the second monitor is away for two
        // hours.
        if (hour % (24 * 10) == 100) {
            screens.list.removeLast();
            emit systemEvents.screenChanged();
        }
        if (hour % (24 * 10) == 102) {
            screens.list.append(unplugged);
            emit systemEvents.screenChanged();
        }
        if (hour % 24 == 13)
            emit systemEvents.wake();
        scheduler.advance(1h);
    }
    EXPECT_EQ(failures, 9);
    EXPECT_EQ(app->errorText(), std::nullopt);
    // More than one render per screen and day, so the run cannot pass by standing idle.
    EXPECT_GT(rendersSinceFailure, 60 * 2);

    QStringList expected;
    for (const QString& file : app->wallpapers().preparedByScreen())
        expected.append(QFileInfo(file).fileName());
    // Lists compare in order, so the names are sorted to match the folder listing.
    expected.sort();
    EXPECT_EQ(expected.size(), 2);
    EXPECT_EQ(wallpaperFiles(), expected);
    for (const Screen& screen : screens.list)
        EXPECT_EQ(desktop.shown.value(screenID(screen)), preparedFile(screenID(screen)));
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "only the heartbeat should remain";
}

} // namespace
} // namespace pallimar
