// Measures the update cycle: the CPU cost of a heartbeat pass that changes nothing (4 screens, 50
// events), and the memory of a long simulated run with the real renderer.
//
//   bench_app_cycle [days]      (default 60 simulated days for the memory run; 0 skips it)

#include "app/App.h"
#include "core/Resources.h"
#include "support/FakeClock.h"
#include "support/FakeDesktopPictures.h"
#include "support/FakeRenderer.h"
#include "support/FakeScheduler.h"
#include "support/FakeScreenSource.h"
#include "support/FakeSystemEvents.h"
#include "support/MemorySettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>

using namespace pallimar;
using namespace std::chrono_literals;

namespace {

// This clock counts the CPU time of all threads of the process, so time spent waiting does not
// enter the figures.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A line of /proc/self/status such as VmRSS or VmHWM, in KiB.
long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The field is passed with its colon. In "VmRSS:" followed by a tab and "51200 kB", the six
    // letters and the tab are skipped, the rest is trimmed, and the first word gives 51200.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// Members are built in the order they are declared. The scheduler needs the clock, and the app
// comes last because it uses all the fakes; it is also destroyed first, while the store its
// destructor writes to still exists. The renderer belongs to the caller and must outlive the rig.
struct Rig {
    explicit Rig(Renderer& renderer, QList<Screen> screenList, const QString& folder)
        : screens(std::move(screenList))
        , app(AppParts{store, clock, scheduler, screens, desktop, events, renderer, folder, folder,
                       [] { return QStringList{QStringLiteral("en-US")}; }}) {}

    // Noon UTC is 13:00 in Warsaw, far enough from midnight that the short runs stay within one
    // date.
    fakes::FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc()),
                           QTimeZone("Europe/Warsaw")};
    fakes::FakeScheduler scheduler{clock};
    fakes::MemorySettingsStore store;
    fakes::FakeScreenSource screens;
    fakes::FakeDesktopPictures desktop;
    fakes::FakeSystemEvents events;
    App app;
};

// Events start ten minutes apart and last thirty, so neighbours overlap: number 2 runs from minute
// 20 to minute 50. A count of 0 gives an empty list.
QList<AgendaEvent> someEvents(int count, const QDateTime& day) {
    QList<AgendaEvent> list;
    for (int i = 0; i < count; ++i)
        list.append(AgendaEvent{QStringLiteral("event-%1@calendar").arg(i),
                                QStringLiteral("Meeting number %1").arg(i), day.addSecs(600 * i),
                                day.addSecs(600 * i + 1800), i < 3});
    return list;
}

void heartbeatCost(QTextStream& out) {
    QTemporaryDir folder;
    fakes::FakeRenderer renderer;
    const QList<Screen> screens{
        fakes::makeScreen("DP-1", 2560, 1440, 1), fakes::makeScreen("DP-2", 1440, 900, 2, 2560),
        fakes::makeScreen("HDMI-1", 1920, 1080, 1, 4000),
        Screen{QRectF(0, 1440, 1280, 800), 1.5, std::nullopt, QStringLiteral("Built-in"), {}}};
    Rig rig(renderer, screens, folder.path());
    const QList<AgendaEvent> events = someEvents(50, rig.clock.now());
    rig.app.hooks.calendarEvents = [&] { return events; };
    rig.app.chooseFourthContent(QStringLiteral("both"));
    rig.app.launch();
    // Launching asks for a display update one second later. Five simulated seconds carry the app
    // past it, so the counters below are read after that work is done.
    rig.scheduler.advance(5s);
    const int reads = rig.desktop.reads;
    const qsizetype renders = renderer.requests.size();

    constexpr int passes = 20000;
    const double start = cpuSeconds();
    // The clock stands still here, so the key stays the same and each pass should end at the key
    // comparison in App::update.
    for (int i = 0; i < passes; ++i)
        rig.app.update(false);
    const double perPass = (cpuSeconds() - start) / passes;
    out << "unforced heartbeat pass, nothing changed (4 screens, 50 events): " << perPass * 1e6
        << " us CPU per pass over " << passes << " passes";
    // A moved counter means some pass went beyond the comparison, and the time is then not that of
    // an idle pass.
    out << (rig.desktop.reads == reads && renderer.requests.size() == renders ? "" : "  [DID WORK!]") << "\n";
}

void soakMemory(QTextStream& out, int days) {
    QTemporaryDir folder;
    WallpaperRenderer renderer(Resources::forExecutable());
    Rig rig(renderer,
            {fakes::makeScreen("DP-1", 1600, 1000), fakes::makeScreen("HDMI-1", 1920, 1080, 1, 1600)},
            folder.path());
    QList<AgendaEvent> events;
    rig.app.hooks.calendarEvents = [&] { return events; };
    rig.app.launch();
    rig.scheduler.advance(5s);
    // Taken after the first wallpaper, so that start-up memory is not mistaken for growth.
    const long startRss = statusKiB("VmRSS:");
    const QString palettes[] = {"sage", "ocean", "rose", "seasonal"};
    const double cpuStart = cpuSeconds();
    out << "memory over " << days << " simulated days, real renderer, 2 screens, a change every 6 hours\n";
    out << "  day 0: VmRSS " << startRss << " KiB\n";
    for (int hour = 0; hour < days * 24; ++hour) {
        // Hours 0, 6, 12, 18 and 24 give 0, 1, 2, 3 and 4 events, then the count starts over,
        // while the palette moves one step each time. The events are replaced first because
        // choosing a palette updates at once.
        if (hour % 6 == 0) {
            events = someEvents(hour % 5, rig.clock.now());
            rig.app.choosePalette(palettes[(hour / 6) % 4]);
        }
        if (hour == 24 * 1)
            rig.app.chooseFourthContent(QStringLiteral("both"));
        rig.scheduler.advance(1h);
        if ((hour + 1) % (24 * 10) == 0)
            out << "  day " << (hour + 1) / 24 << ": VmRSS " << statusKiB("VmRSS:") << " KiB, files "
                << QDir(folder.path()).entryList(QDir::Files).size() << "\n";
        out.flush();
    }
    // The peak covers the whole process, including the heartbeat measurement that ran before.
    out << "  peak VmHWM " << statusKiB("VmHWM:") << " KiB; " << (cpuSeconds() - cpuStart)
        << " s CPU; error: " << rig.app.errorText().value_or(QStringLiteral("none")) << "\n";
}

} // namespace

int main(int argc, char** argv) {
    // The platform must be set before QGuiApplication is built, which reads it then. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    QGuiApplication application(argc, argv);
    QTextStream out(stdout);
    // Text that is not a number reads as 0 and a negative number is raised to 0, so both skip the
    // memory run.
    const int days = argc > 1 ? std::max(0, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    heartbeatCost(out);
    out.flush();
    if (days > 0)
        soakMemory(out, days);
    return 0;
}
