/*
 * Opens a URL through the opener while a message handler collects what Qt logs, then checks that
 * the warnings name the address but not the state value.
 */
#include "google/linux/DesktopUrlOpener.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pallimar;

namespace {

QStringList messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    messages.append(message);
}

// The offscreen platform has no browser, so Qt refuses and warns, quoting the URL it was given.
TEST(DesktopUrlOpener, KeepsTheSignInQueryOutOfQtsWarnings) {
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QUrl url(QStringLiteral("https://accounts.example/auth?state=s3cr3tState&scope=a%20b"));
    const bool opened = DesktopUrlOpener().open(url);
    const QtMessageHandler restored = qInstallMessageHandler(previous);

    EXPECT_FALSE(opened);
    // qInstallMessageHandler returns the handler it replaces, so this shows that open() left the
    // test's handler in place.
    EXPECT_EQ(restored, &collect);
    // With no message at all, the loop below would pass without checking anything.
    ASSERT_FALSE(messages.isEmpty());
    for (const QString& message : std::as_const(messages)) {
        EXPECT_TRUE(message.contains(QStringLiteral("https://accounts.example/auth")))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("s3cr3tState"))) << message.toStdString();
    }
}

} // namespace
