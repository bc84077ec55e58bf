#pragma once

#include "app/Screen.h"
#include "core/AppError.h"

#include <optional>

namespace pallimar {

// Reads and sets the desktop picture of one screen, scaled to fill it (proportional, clipped).
// Contract for every backend: after a successful setPicture(screen, file), picture(screen) gives
// `file` back; otherwise housekeeping would re-apply the picture forever.
class DesktopPictures {
public:
    virtual ~DesktopPictures() = default;
    // Absolute path of the picture the screen shows now, if known.
    virtual std::optional<QString> picture(const Screen& screen) const = 0;
    virtual Status setPicture(const Screen& screen, const QString& file) = 0;
    // What the menu should tell about how this desktop shows the pictures (an interface text in its
    // Polish source form), when it differs from "each monitor its own".
    virtual std::optional<QString> menuNote() const { return std::nullopt; }
};

} // namespace pallimar
