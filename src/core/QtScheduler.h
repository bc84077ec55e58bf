#pragma once

#include "core/Scheduler.h"

#include <QPointer>
#include <QTimer>

#include <unordered_map>

namespace pallimar {

// Scheduler over QTimer: precise timers, so the 20 s heartbeat and 10 s limits do not drift by 5 %.
class QtScheduler final : public Scheduler {
public:
    QtScheduler() = default;
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    TaskId schedule(milliseconds delay, QObject* context, Task task) override;
    TaskId repeat(milliseconds interval, QObject* context, Task task) override;
    void cancel(TaskId id) override;
    bool isPending(TaskId id) const override;
    std::size_t pendingCount() const override;

private:
    TaskId start(milliseconds delay, bool repeating, QObject* context, Task task);

    TaskId lastId_ = 0;
    std::unordered_map<TaskId, QTimer*> timers_;
};

} // namespace pallimar
