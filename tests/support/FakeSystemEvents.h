#pragma once

#include "app/SystemEvents.h"

namespace pallimar::fakes {

// System notifications on demand: tests emit the signals themselves (wake(), screenChanged()…).
class FakeSystemEvents final : public SystemEvents {
public:
    using SystemEvents::SystemEvents;
};

} // namespace pallimar::fakes
