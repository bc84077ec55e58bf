/*
 * Checks two schedulers: a fake one that moves a fake clock by hand, and the Qt one that runs on
 * the real event loop. Both tie a task to an owner object and drop it when the owner is destroyed
 * or the task is cancelled. With the fake, exact times can be asserted; with the real one, only
 * order, counts and what is left pending.
 */
#include "core/QtScheduler.h"
#include "support/FakeScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace pallimar;
using namespace std::chrono_literals;

TEST(FakeScheduler, RunsDueTasksInOrderWithTheClockAtTheirDueTime) {
    fakes::FakeClock clock;
    fakes::FakeScheduler scheduler(clock);
    QObject owner;
    const QDateTime start = clock.now();
    QStringList ran;
    // The name is captured by copy because the returned task outlives this call's parameter. Each
    // entry records the fake clock's offset when the task runs, such as "a@100".
    auto record = [&](const QString& name) {
        return [&, name] { ran << QStringLiteral("%1@%2").arg(name).arg(start.msecsTo(clock.now())); };
    };
    scheduler.schedule(300ms, &owner, record("c"));
    scheduler.schedule(100ms, &owner, record("a"));
    scheduler.schedule(100ms, &owner, record("b")); // same due time: scheduling order
    scheduler.repeat(250ms, &owner, record("r"));
    // A task that schedules another inside the window runs it in the same advance.
    scheduler.schedule(50ms, &owner, [&] { scheduler.schedule(10ms, &owner, record("nested")); });

    scheduler.advance(600ms);
    EXPECT_EQ(ran, QStringList({"nested@60", "a@100", "b@100", "r@250", "c@300", "r@500"}));
    EXPECT_EQ(start.msecsTo(clock.now()), 600);
    EXPECT_EQ(scheduler.pendingCount(), 1u); // the repeating timer
    // The repeating task ran at 250 and 500 and is next due at 750, which is 150 ms after the
    // clock's 600.
    EXPECT_EQ(scheduler.nextDueIn(), 150ms);
}

TEST(FakeScheduler, CancelledTasksAndTasksOfDestroyedOwnersNeverRun) {
    fakes::FakeClock clock;
    fakes::FakeScheduler scheduler(clock);
    int runs = 0;
    QObject owner;
    const auto cancelled = scheduler.schedule(10ms, &owner, [&] { ++runs; });
    const auto repeating = scheduler.repeat(10ms, &owner, [&] { ++runs; });
    auto* shortLived = new QObject;
    scheduler.schedule(10ms, shortLived, [&] { ++runs; });
    // A task may cancel a later one that is already due in the same advance.
    const auto victim = scheduler.schedule(20ms, &owner, [&] { runs += 100; });
    // Due at 15, before the victim at 20. Had the victim run, its 100 would make the total 102
    // instead of 2.
    scheduler.schedule(15ms, &owner, [&] { scheduler.cancel(victim); });

    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled); // twice is harmless
    delete shortLived;
    EXPECT_FALSE(scheduler.isPending(cancelled));
    scheduler.advance(25ms);
    EXPECT_EQ(runs, 2); // the repeating task at 10 and 20
    scheduler.cancel(repeating);
    scheduler.advance(1h);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(QtScheduler, RunsOnTheEventLoopAndForgetsFinishedAndCancelledTasks) {
    QtScheduler scheduler;
    QObject owner;
    QStringList ran;
    scheduler.schedule(30ms, &owner, [&] { ran << "late"; });
    scheduler.schedule(1ms, &owner, [&] { ran << "early"; });
    const auto cancelled = scheduler.schedule(5ms, &owner, [&] { ran << "cancelled"; });
    int ticks = 0;
    // Declared before the call so that the lambda can capture it by reference. The id is assigned
    // before the event loop first runs the task.
    Scheduler::TaskId ticker = 0;
    ticker = scheduler.repeat(5ms, &owner, [&] {
        if (++ticks == 3)
            scheduler.cancel(ticker); // cancelling itself from inside its own run
    });
    {
        QObject gone;
        // The owner dies at the end of this block, before any events are processed, so the task
        // must neither run nor stay pending.
        scheduler.schedule(1ms, &gone, [&] { ran << "gone"; });
    }
    scheduler.cancel(cancelled);

    QElapsedTimer wall;
    wall.start();
    // Ends once nothing is pending. The five-second limit stops a task that is never forgotten
    // from hanging the test, and the final count then fails.
    while (scheduler.pendingCount() > 0 && wall.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ran, QStringList({"early", "late"}));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
