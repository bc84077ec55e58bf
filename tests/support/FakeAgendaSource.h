#pragma once

#include "calendar/AgendaSource.h"

namespace pallimar::fakes {

// A source that answers each tick as told: with `next`, by failing (it then has no events), or never.
class FakeAgendaSource final : public AgendaSource {
public:
    enum class Answer { events, failure, never };

    Answer answer = Answer::events;
    QList<AgendaEvent> next;
    int ticks = 0;

    void setOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    void restore() override {}
    void tick(bool, bool) override {
        ++ticks;
        if (answer == Answer::never)
            return;
        shown_ = answer == Answer::events ? next : QList<AgendaEvent>{};
        if (onChange_)
            onChange_();
    }
    QList<AgendaEvent> events() const override { return shown_; }

private:
    std::function<void()> onChange_;
    QList<AgendaEvent> shown_;
};

} // namespace pallimar::fakes
