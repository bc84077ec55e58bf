#pragma once

#include "core/AppError.h"

#include <QString>

#include <optional>

namespace pallimar {

// Held for the life of the process so that a second copy can tell one is running: two copies would
// fight over the wallpapers. The lock is the kernel's lock on a file, which ends with its holder
// however that ends: a file nobody holds, whatever it contains or whoever it names, stands in no
// one's way.
class SingleInstance {
public:
    // `path` is the lock file, in the user's runtime folder.
    explicit SingleInstance(const QString& path);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool acquired() const { return fd_ >= 0; }
    // Why the lock could not be had although nobody holds it; absent when another process holds it.
    const std::optional<AppError>& problem() const { return problem_; }

private:
    int fd_ = -1;
    std::optional<AppError> problem_;
};

} // namespace pallimar
