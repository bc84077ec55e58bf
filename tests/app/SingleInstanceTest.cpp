#include "app/SingleInstance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pallimar {
namespace {

TEST(SingleInstance, ASecondCopyIsRefusedUntilTheFirstEnds) {
    QTemporaryDir runtime;
    const std::optional<QByteArray> previous = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                                                   ? std::optional(qgetenv("XDG_RUNTIME_DIR"))
                                                   : std::nullopt;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        const auto first = std::make_unique<SingleInstance>(QStringLiteral("test.lock"));
        EXPECT_TRUE(first->acquired());
        EXPECT_FALSE(SingleInstance(QStringLiteral("test.lock")).acquired());
        EXPECT_TRUE(SingleInstance(QStringLiteral("other.lock")).acquired());
    }
    EXPECT_TRUE(SingleInstance(QStringLiteral("test.lock")).acquired());
    if (previous)
        qputenv("XDG_RUNTIME_DIR", *previous);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace pallimar
