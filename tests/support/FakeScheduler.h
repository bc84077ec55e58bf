#pragma once

#include "core/Scheduler.h"
#include "support/FakeClock.h"

#include <QPointer>

#include <map>
#include <optional>

namespace pallimar::fakes {

// Virtual time: nothing runs until advance() moves the clock; tasks falling due run in due order
// (ties in the order they were scheduled), each with the clock set to its due time.
class FakeScheduler final : public Scheduler {
public:
    explicit FakeScheduler(FakeClock& clock)
        : clock_(clock) {}

    TaskId schedule(milliseconds delay, QObject* context, Task task) override;
    TaskId repeat(milliseconds interval, QObject* context, Task task) override;
    void cancel(TaskId id) override;
    bool isPending(TaskId id) const override;
    std::size_t pendingCount() const override;

    // Moves virtual time forward by `by`, running everything that falls due on the way.
    void advance(milliseconds by);
    // Runs what is due now without moving time.
    void runDue() { advance(milliseconds(0)); }
    // Virtual milliseconds since construction.
    milliseconds elapsed() const { return now_; }
    // When the next task is due, relative to now; absent when nothing is pending.
    std::optional<milliseconds> nextDueIn() const;

private:
    struct Entry {
        milliseconds due;
        milliseconds interval; // zero for single-shot
        QPointer<QObject> context;
        Task task;
    };
    TaskId add(milliseconds delay, milliseconds interval, QObject* context, Task task);
    void dropDeadContexts();

    FakeClock& clock_;
    milliseconds now_{0};
    TaskId lastId_ = 0;
    std::map<TaskId, Entry> entries_;
};

} // namespace pallimar::fakes
