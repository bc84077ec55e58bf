/*
 * Presents several agenda sources as a single one. Start-up and periodic calls go to each source
 * in the order added, and the sources' change callbacks all lead to one shared function. Reading
 * events gathers one list per source, drops repeats across them and sorts the rest. The combined
 * status is worked out from the sources on every call.
 */
#include "calendar/AgendaSource.h"

#include <QSet>

namespace pallimar {

QList<AgendaEvent> mergedAgenda(const QList<QList<AgendaEvent>>& eventsBySource) {
    QList<AgendaEvent> merged;
    QSet<std::pair<QString, qint64>> seen;
    for (const QList<AgendaEvent>& events : eventsBySource) {
        // Kept apart from `seen` until the source is done, so only earlier sources exclude an
        // event: two entries with UID "a" at 1000 ms in one source both pass, a later source's "a"
        // at 1000 is skipped, its "a" at 2000 passes.
        QSet<std::pair<QString, qint64>> fromThisSource;
        for (const AgendaEvent& event : events) {
            if (event.uid.isEmpty()) {
                merged.append(event);
                continue;
            }
            const std::pair<QString, qint64> identity{event.uid, event.start.toMSecsSinceEpoch()};
            if (seen.contains(identity))
                continue;
            fromThisSource.insert(identity);
            merged.append(event);
        }
        seen.unite(fromThisSource);
    }
    return sortedAgenda(merged);
}

void AgendaSources::add(AgendaSource& source) {
    sources_.append(&source);
    // A source added after `setOnChange` is connected at once. The lambda holds `this`, so this
    // object must stay in place while sources can call back.
    if (onChange_)
        source.setOnChange([this] { onChange_(); });
}

// Sources hear of the callback only now, at the start of the update cycle: a source may wait until
// then to set itself up.
void AgendaSources::setOnChange(std::function<void()> onChange) {
    onChange_ = std::move(onChange);
    for (AgendaSource* source : sources_)
        source->setOnChange([this] { onChange_(); });
}

void AgendaSources::restore() {
    for (AgendaSource* source : sources_)
        source->restore();
}

void AgendaSources::tick(bool enabled, bool force) {
    for (AgendaSource* source : sources_)
        source->tick(enabled, force);
}

QList<AgendaEvent> AgendaSources::events() const {
    QList<QList<AgendaEvent>> eventsBySource;
    eventsBySource.reserve(sources_.size());
    for (const AgendaSource* source : sources_)
        eventsBySource.append(source->events());
    return mergedAgenda(eventsBySource);
}

SourceState AgendaSources::state() const {
    SourceState combined = SourceState::unused;
    for (const AgendaSource* source : sources_) {
        const SourceState state = source->state();
        if (state == SourceState::working)
            return state;
        // No return here: a later source may still be working, which outranks failing.
        if (state == SourceState::failing)
            combined = state;
    }
    return combined;
}

std::optional<AppError> AgendaSources::failure() const {
    if (state() != SourceState::failing)
        return std::nullopt;
    for (const AgendaSource* source : sources_)
        if (std::optional<AppError> failed = source->failure())
            return failed;
    return std::nullopt;
}

} // namespace pallimar
