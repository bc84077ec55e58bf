#pragma once

#include <QLockFile>

#include <memory>

namespace pallimar {

// Held for the life of the process so that a second copy can tell one is running: two copies would
// fight over the wallpapers. The lock lives in the user's runtime folder; a lock left by a crashed
// copy is taken over.
class SingleInstance {
public:
    // `name` is the lock file's name in the runtime folder.
    explicit SingleInstance(const QString& name);
    // False when another live process holds the lock.
    bool acquired() const { return acquired_; }

private:
    std::unique_ptr<QLockFile> lock_;
    bool acquired_ = false;
};

} // namespace pallimar
