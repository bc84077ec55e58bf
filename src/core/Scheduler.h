#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>

namespace pallimar {

using std::chrono::milliseconds;

// Delayed and repeating work on the main thread. Every task is tied to a context object: when the
// context is destroyed the task is dropped, so a callback never runs on a dead owner.
class Scheduler {
public:
    using TaskId = std::uint64_t; // 0 is never a valid id
    using Task = std::function<void()>;

    virtual ~Scheduler() = default;
    // Runs `task` once, `delay` from now.
    virtual TaskId schedule(milliseconds delay, QObject* context, Task task) = 0;
    // Runs `task` every `interval`, the first time `interval` from now.
    virtual TaskId repeat(milliseconds interval, QObject* context, Task task) = 0;
    // Cancelling an unknown, finished or already cancelled task is harmless.
    virtual void cancel(TaskId id) = 0;
    virtual bool isPending(TaskId id) const = 0;
    // Tasks still waiting to run (single-shot) or still repeating.
    virtual std::size_t pendingCount() const = 0;
};

} // namespace pallimar
