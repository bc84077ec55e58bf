#pragma once

#include "calendar/AgendaSource.h"

namespace pallimar::fakes {

// A source that answers each tick as told: with `next`, by failing (it then has no events), or never.
// Unless `inUse` is false it counts as set up, and working until it fails.
class FakeAgendaSource final : public AgendaSource {
public:
    enum class Answer { events, failure, never };

    Answer answer = Answer::events;
    QList<AgendaEvent> next;
    bool inUse = true;
    // False for a source that tells why it fails in its own window, as Google's does.
    bool tellsFailure = true;
    int ticks = 0;

    void setOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    void restore() override {}
    void tick(bool, bool) override {
        ++ticks;
        if (answer == Answer::never)
            return;
        shown_ = answer == Answer::events ? next : QList<AgendaEvent>{};
        failing_ = answer == Answer::failure;
        if (onChange_)
            onChange_();
    }
    QList<AgendaEvent> events() const override { return shown_; }
    SourceState state() const override {
        if (!inUse)
            return SourceState::unused;
        return failing_ ? SourceState::failing : SourceState::working;
    }
    std::optional<AppError> failure() const override {
        if (!failing_ || !tellsFailure)
            return std::nullopt;
        return AppError{
            QStringLiteral("Test"), 1, QStringLiteral("Nie udało się pobrać kalendarza: %1"), {name}};
    }

    QString name = QStringLiteral("fake");

private:
    std::function<void()> onChange_;
    QList<AgendaEvent> shown_;
    bool failing_ = false;
};

} // namespace pallimar::fakes
