#pragma once

#include "core/SettingsStore.h"

namespace pallimar::fakes {

// The settings store without a file; `failWrites` makes every change report a failed write.
class MemorySettingsStore final : public SettingsStore {
public:
    explicit MemorySettingsStore(QJsonObject initial = {})
        : SettingsStore(std::move(initial)) {}
    bool failWrites = false;
    int writes = 0;

protected:
    Status persist(const QJsonObject&) override {
        ++writes;
        if (failWrites)
            return failure(platformDomain, 0, QStringLiteral("write refused by the test"));
        return {};
    }
};

} // namespace pallimar::fakes
