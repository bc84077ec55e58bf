#pragma once

#include "calendar/AgendaEvent.h"
#include "core/AppError.h"

#include <QList>

#include <functional>
#include <optional>

namespace pallimar {

// Whether a source is set up to give events, and if so whether its last attempt to get them failed.
enum class SourceState { unused, working, failing };

// One place today's events come from (an online account, the desktop's calendars, a subscription).
// Every call returns at once: a source that has to wait for an answer shows what it has until then and
// reports the answer through its change callback, on the main thread.
class AgendaSource {
public:
    virtual ~AgendaSource() = default;

    // `onChange` runs after every change the user can see: the events, or the source's own status.
    virtual void setOnChange(std::function<void()> onChange) = 0;
    // Once, at start: picks up what the source kept from an earlier run.
    virtual void restore() = 0;
    // The periodic entry: notices a new day or zone of `calendarNow`, and refreshes when `enabled` and
    // due (`force` ignores the refresh time).
    virtual void tick(bool enabled, bool force) = 0;
    // Today's events as last received, for the day and zone of `calendarNow`.
    virtual QList<AgendaEvent> events() const = 0;
    virtual SourceState state() const = 0;
    // Why the source fails, for the menu to tell; nothing while it does not fail, or when it tells
    // why in a window of its own.
    virtual std::optional<AppError> failure() const { return std::nullopt; }
};

// The events of several sources as one list: an event whose iCalendar UID and start an earlier source
// already gave is left out (the same meeting reached twice shows once, in the first source's copy),
// then the list is ordered by `sortedAgenda`.
QList<AgendaEvent> mergedAgenda(const QList<QList<AgendaEvent>>& eventsBySource);

// All sources of the running program in their order of precedence, seen as one.
class AgendaSources final : public AgendaSource {
public:
    // `source` stays while the list is used.
    void add(AgendaSource& source);

    void setOnChange(std::function<void()> onChange) override;
    void restore() override;
    void tick(bool enabled, bool force) override;
    QList<AgendaEvent> events() const override;
    // Working while one source works, failing while every source in use fails, unused when none is.
    SourceState state() const override;
    // The first failure to tell, only while every source in use fails: one that fails while another
    // works is for its own window to tell, not the menu.
    std::optional<AppError> failure() const override;

private:
    QList<AgendaSource*> sources_;
    std::function<void()> onChange_;
};

} // namespace pallimar
