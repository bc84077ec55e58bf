#pragma once

#include "core/AppError.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <memory>
#include <optional>

namespace pallimar::x11 {

// A connection of our own to the X server named by DISPLAY, for the root window's properties.
// Kept apart from Qt's connection so it works whatever platform plugin Qt runs on.
class RootWindow {
public:
    // Absent when there is no X server to talk to.
    static std::unique_ptr<RootWindow> open();
    ~RootWindow();
    RootWindow(const RootWindow&) = delete;
    RootWindow& operator=(const RootWindow&) = delete;

    // A 32-bit CARDINAL property of the root window, such as _NET_CURRENT_DESKTOP.
    std::optional<long> cardinal(const char* property) const;
    // A PIXMAP property of the root window, such as _XROOTPMAP_ID.
    std::optional<quint32> pixmap(const char* property) const;
    QSize size() const;

    // Property changes on the root window: call watchProperties() once, then, whenever
    // fileDescriptor() is readable, changedProperties() drains the events that arrived.
    void watchProperties();
    int fileDescriptor() const;
    QList<QByteArray> changedProperties();

private:
    struct Handle;
    explicit RootWindow(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

// The error when no X server answers at DISPLAY.
AppError noDisplayError();

// Makes `image` (the size of the root window) the desktop background the way bare window managers
// and their tools expect: a pixmap that outlives this process, the root window's background,
// _XROOTPMAP_ID and ESETROOT_PMAP_ID. The previous pixmap published this way is freed. Returns the
// new pixmap's id.
Result<quint32> publishRootBackground(const QImage& image);

// Whether the X server named by DISPLAY speaks RandR 1.2, which reports outputs (connected, off or
// not). Servers without it (Xnest, some VNC servers) have only the screen as a whole.
bool serverReportsOutputs();

} // namespace pallimar::x11
