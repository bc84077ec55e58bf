#pragma once

#include "app/DesktopPictures.h"
#include "app/linux/DesktopEnvironment.h"

#include <memory>

namespace pallimar {

// The backend for `kind`, or nothing for a desktop no backend can drive. GNOME-family composites
// are kept in a subfolder of `wallpaperFolder`. `screens` must outlive the backend.
std::unique_ptr<DesktopPictures> makeDesktopPictures(DesktopKind kind, const ScreenSource& screens,
                                                     const QString& wallpaperFolder);

} // namespace pallimar
