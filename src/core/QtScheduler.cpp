#include "core/QtScheduler.h"

namespace pallimar {

QtScheduler::~QtScheduler() {
    for (auto& [id, timer] : timers_)
        delete timer;
}

Scheduler::TaskId QtScheduler::schedule(milliseconds delay, QObject* context, Task task) {
    return start(delay, false, context, std::move(task));
}

Scheduler::TaskId QtScheduler::repeat(milliseconds interval, QObject* context, Task task) {
    return start(interval, true, context, std::move(task));
}

Scheduler::TaskId QtScheduler::start(milliseconds delay, bool repeating, QObject* context, Task task) {
    const TaskId id = ++lastId_;
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(delay);
    QObject::connect(timer, &QTimer::timeout, context, [this, id, repeating, task = std::move(task)] {
        if (!repeating)
            cancel(id); // before running: the task may schedule new work or cancel others
        task();
    });
    // A destroyed context disconnects the timeout; drop the timer too so it does not count as pending.
    QObject::connect(context, &QObject::destroyed, timer, [this, id] { cancel(id); });
    timers_.emplace(id, timer);
    timer->start();
    return id;
}

void QtScheduler::cancel(TaskId id) {
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    QTimer* timer = it->second;
    timers_.erase(it);
    timer->stop();
    timer->deleteLater(); // we may be inside this timer's own timeout
}

bool QtScheduler::isPending(TaskId id) const {
    return timers_.contains(id);
}

std::size_t QtScheduler::pendingCount() const {
    return timers_.size();
}

} // namespace pallimar
