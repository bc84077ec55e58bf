#include "app/SingleInstance.h"
#include "l10n/ErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace pallimar {
namespace {

class SingleInstanceTest : public testing::Test {
protected:
    void leave(const QByteArray& contents) {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QTemporaryDir runtime;
    QString lock = QDir(runtime.path()).filePath(QStringLiteral("org.pallimar.Pallimar.lock"));
};

TEST_F(SingleInstanceTest, ASecondCopyIsRefusedUntilTheFirstEnds) {
    {
        const SingleInstance first(lock);
        EXPECT_TRUE(first.acquired());
        const SingleInstance second(lock);
        EXPECT_FALSE(second.acquired());
        EXPECT_FALSE(second.problem());
        EXPECT_TRUE(SingleInstance(QDir(runtime.path()).filePath(QStringLiteral("other.lock"))).acquired());
    }
    EXPECT_TRUE(SingleInstance(lock).acquired());
}

TEST_F(SingleInstanceTest, AnotherProcessHoldsItUntilItEndsHoweverItEnds) {
    // One process holding the lock, as a running copy does: flock(1) locks the shell's descriptor,
    // which the shell hands on to what it becomes.
    QProcess holder;
    holder.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\"; flock 9; echo held; exec sleep 60"), lock});
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << "flock(1) is missing or failed";
    EXPECT_FALSE(SingleInstance(lock).acquired());
    EXPECT_FALSE(SingleInstance(lock).problem());
    holder.kill(); // as a crash ends a copy
    holder.waitForFinished(10000);
    EXPECT_TRUE(SingleInstance(lock).acquired());
}

// Whatever a lock file nobody holds contains, names or is, it is no copy's lock.
TEST_F(SingleInstanceTest, ALeftoverNobodyHoldsIsTakenOver) {
    // What a lock of an earlier version says while its holder runs: this very process's id and name,
    // as an export running right now could be named.
    QByteArray namingALiveCopy;
    {
        QLockFile live(QDir(runtime.path()).filePath(QStringLiteral("live.lock")));
        ASSERT_TRUE(live.tryLock(0));
        QFile file(QDir(runtime.path()).filePath(QStringLiteral("live.lock")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        namingALiveCopy = file.readAll();
    }
    const QString elsewhere = QDir(runtime.path()).filePath(QStringLiteral("someone-elses-file"));
    const struct {
        const char* name;
        std::function<void()> leave;
    } cases[] = {
        {"empty", [&] { leave({}); }},
        {"garbage", [&] { leave(QByteArray("\xff\xfe\x00garbage\n", 11)); }},
        {"naming a live process of this program", [&] { leave(namingALiveCopy); }},
        {"unreadable",
         [&] {
             leave("garbage");
             QFile::setPermissions(lock, {});
         }},
        {"a link", [&] { QFile::link(elsewhere, lock); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lock);
        {
            QFile file(elsewhere);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not ours");
        }
        c.leave();
        const SingleInstance instance(lock);
        EXPECT_TRUE(instance.acquired());
        EXPECT_FALSE(instance.problem());
        EXPECT_FALSE(QFileInfo(lock).isSymLink());
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("not ours"));
    }
}

TEST_F(SingleInstanceTest, ALockThatCannotBeMadeSaysWhy) {
    ASSERT_TRUE(QDir().mkdir(lock));
    const SingleInstance instance(lock);
    EXPECT_FALSE(instance.acquired());
    ASSERT_TRUE(instance.problem());
    EXPECT_EQ(logText(*instance.problem()), QStringLiteral("cannot lock %1: Is a directory").arg(lock));
}

} // namespace
} // namespace pallimar
