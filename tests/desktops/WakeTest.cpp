#include "DesktopTesting.h"

#include "app/linux/LinuxSystemEvents.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Against a stand-in logind on a private system bus: it owns org.freedesktop.login1 and sends
// PrepareForSleep the way logind does around a suspend.
namespace pallimar {
namespace {

using fakes::prepareForSleep;

TEST(WakeTest, WakeIsReportedWhenLogindSaysSleepIsOver) {
    QDBusConnection logind =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection impostor =
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("impostor"));
    ASSERT_TRUE(impostor.isConnected());

    LinuxSystemEvents events(QDBusConnection::systemBus());
    ASSERT_TRUE(events.watchesWake());
    QSignalSpy wakes(&events, &SystemEvents::wake);

    prepareForSleep(logind, true);
    prepareForSleep(impostor, false); // not logind: the same signal from another sender is ignored
    prepareForSleep(logind, false);
    ASSERT_TRUE(fakes::waitUntil([&] { return wakes.count() >= 1; }));
    // Let anything else that was sent arrive before counting.
    fakes::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(wakes.count(), 1);
}

} // namespace
} // namespace pallimar
