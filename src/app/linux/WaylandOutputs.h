#pragma once

#include "app/linux/OutputPixels.h"

#include <QList>

#include <cstdint>

namespace pallimar {

// What a Wayland compositor announces about one of its outputs.
struct WaylandOutput {
    // wl_output's own name (version 4), or xdg-output's where the compositor offers an older
    // wl_output (Mutter 43 offers version 3).
    QString name;
    QSize currentMode;     // in the output's own, unturned pixels
    int32_t transform = 0; // wl_output.transform

    // A wl_output mode event: of the modes announced, only the one flagged current counts.
    void announceMode(uint32_t flags, int32_t width, int32_t height);
};

// Each named output with a current mode, at its pixels as its transform turns them.
OutputPixels waylandOutputPixels(const QList<WaylandOutput>& outputs);

// The outputs of the compositor at `display` (a WAYLAND_DISPLAY value: a socket name in
// XDG_RUNTIME_DIR, or a path), asked over a connection of our own that is closed again before this
// returns. Nothing when the compositor cannot be reached, breaks the protocol, or has not answered
// within `timeoutMs`.
QList<WaylandOutput> askWaylandOutputs(const QString& display, int timeoutMs);

} // namespace pallimar
