#pragma once

#include "app/DesktopPictures.h"
#include "app/linux/DesktopEnvironment.h"

#include <memory>

namespace pallimar {

// The backend for `kind`; for a desktop no backend can drive, one that refuses every set with an
// error naming the desktop. GNOME-family composites are kept in a subfolder of `wallpaperFolder`.
// `screens` must outlive the backend.
std::unique_ptr<DesktopPictures> makeDesktopPictures(DesktopKind kind, const ScreenSource& screens,
                                                     const QString& wallpaperFolder);

// The backend for the session this process runs in.
std::unique_ptr<DesktopPictures> desktopPicturesForSession(const ScreenSource& screens,
                                                           const QString& wallpaperFolder);

} // namespace pallimar
