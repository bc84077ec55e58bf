#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// Every suite runs inside a Qt application on the offscreen platform, so widgets, fonts and event
// loops behave as in the program without a display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of the process's own (locks, sockets), unless a private desktop session already
    // made one: the user's real one is never shared, and root or su runs, which have none, work quietly.
    std::optional<QTemporaryDir> runtime;
    if (!qEnvironmentVariableIsSet("PALLIMAR_TEST_SESSION")) {
        runtime.emplace();
        qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
