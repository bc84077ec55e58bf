#pragma once

#include "core/Clock.h"

namespace pallimar::fakes {

// A clock that moves only when told to; FakeScheduler moves it as virtual time passes.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc()),
                       QTimeZone zone = QTimeZone::utc())
        : now_(std::move(start))
        , zone_(std::move(zone)) {}

    QDateTime now() const override { return now_; }
    QTimeZone timeZone() const override { return zone_; }

    void set(QDateTime now) { now_ = std::move(now); }
    void advance(std::chrono::milliseconds by) { now_ = now_.addMSecs(by.count()); }
    void setTimeZone(QTimeZone zone) { zone_ = std::move(zone); }

private:
    QDateTime now_;
    QTimeZone zone_;
};

} // namespace pallimar::fakes
