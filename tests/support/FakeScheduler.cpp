/*
 * Keeps tasks in a map keyed by increasing id and runs them on a virtual timeline. Both public
 * ways of adding a task go through add(), which stores an absolute due time, so later steps only
 * compare due times with now_. advance() is the one place where tasks run and where now_ and the
 * shared clock move, in equal steps. An entry whose context object has been destroyed no longer
 * counts as pending and is dropped before the next task is picked.
 */
#include "support/FakeScheduler.h"

#include <algorithm>

namespace pallimar::fakes {

Scheduler::TaskId FakeScheduler::schedule(milliseconds delay, QObject* context, Task task) {
    return add(delay, milliseconds(0), context, std::move(task));
}

Scheduler::TaskId FakeScheduler::repeat(milliseconds interval, QObject* context, Task task) {
    // An interval of zero marks a single-shot entry, so a repeating task is stored with at least 1
    // ms. This also makes its due time grow on every run, without which advance() would never
    // finish.
    return add(interval, std::max(interval, milliseconds(1)), context, std::move(task));
}

Scheduler::TaskId FakeScheduler::add(milliseconds delay, milliseconds interval, QObject* context, Task task) {
    const TaskId id = ++lastId_;
    entries_.emplace(id, Entry{now_ + std::max(delay, milliseconds(0)), interval, context, std::move(task)});
    return id;
}

void FakeScheduler::cancel(TaskId id) {
    entries_.erase(id);
}

bool FakeScheduler::isPending(TaskId id) const {
    const auto it = entries_.find(id);
    return it != entries_.end() && it->second.context;
}

std::size_t FakeScheduler::pendingCount() const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [](const auto& e) { return !e.second.context.isNull(); });
}

void FakeScheduler::dropDeadContexts() {
    std::erase_if(entries_, [](const auto& e) { return e.second.context.isNull(); });
}

std::optional<milliseconds> FakeScheduler::nextDueIn() const {
    std::optional<milliseconds> next;
    for (const auto& [id, entry] : entries_)
        if (entry.context && (!next || entry.due < *next))
            next = entry.due;
    if (next)
        return *next - now_;
    return std::nullopt;
}

// With a 10 ms repeat added at time 0, advance(25) runs it at 10 and 20, ends at 25 and leaves the
// next run due in 5.
void FakeScheduler::advance(milliseconds by) {
    const milliseconds target = now_ + by;
    for (;;) {
        // Repeated on every pass because the task just run may have destroyed another task's
        // context.
        dropDeadContexts();
        // Earliest due first; the map's id order breaks ties in scheduling order.
        auto next = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.due <= target && (next == entries_.end() || it->second.due < next->second.due))
                next = it;
        if (next == entries_.end())
            break;
        clock_.advance(next->second.due - now_);
        now_ = next->second.due;
        // The task is copied out and its entry erased or moved on before the call, so the task may
        // cancel itself or schedule more without invalidating anything still in use here.
        Task task = next->second.task;
        if (next->second.interval > milliseconds(0))
            next->second.due += next->second.interval;
        else
            entries_.erase(next);
        task();
    }
    clock_.advance(target - now_);
    now_ = target;
}

} // namespace pallimar::fakes
