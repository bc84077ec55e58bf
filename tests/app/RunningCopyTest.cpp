// The running copy on the private session bus of scripts/desktop-session.
#include "app/RunningCopy.h"

#include "DesktopTesting.h"
#include "core/BundleIdentifier.h"
#include "support/LogCapture.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallimar {
namespace {

using fakes::waitUntil;
using testing::HasSubstr;

TEST(RunningCopy, WaitsInLineWhileAnotherProcessHasTheNameThenAnswersLaunches) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    // Another process: a connection of its own to the same bus.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    ASSERT_TRUE(other.registerService(bundleIdentifier()));

    fakes::LogCapture log;
    int activated = 0;
    RunningCopy copy(bus, [&] { ++activated; });
    ASSERT_TRUE(copy.publish());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_THAT(log.lines[0].toStdString(), HasSubstr("belongs to another process"));

    // Once the other lets the name go, it is this copy's, and a second launch reaches it.
    ASSERT_TRUE(other.unregisterService(bundleIdentifier()));
    EXPECT_TRUE(waitUntil(
        [&] { return bus.interface()->serviceOwner(bundleIdentifier()).value() == bus.baseService(); }));
    QDBusMessage activate = QDBusMessage::createMethodCall(bundleIdentifier(), RunningCopy::objectPath(),
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Activate"));
    activate << QVariantMap();
    other.asyncCall(activate);
    EXPECT_TRUE(waitUntil([&] { return activated == 1; }));
    EXPECT_EQ(log.lines.size(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

} // namespace
} // namespace pallimar
