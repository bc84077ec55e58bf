#pragma once

#include "DesktopPicturesContract.h"

#include "app/linux/QtScreenSource.h"
#include "app/linux/XfceDesktopPictures.h"

#include <QDBusConnection>
#include <QTemporaryDir>

namespace pallimar::contract {

// The XFCE backend on the session's real xfdesktop, with the screens Qt sees.
inline DesktopPicturesBackend xfceBackend() {
    return {"Xfce", [] {
                auto folder = std::make_shared<QTemporaryDir>();
                return DesktopPicturesSubject{
                    std::make_unique<XfceDesktopPictures>(QDBusConnection::sessionBus(), x11Workspaces),
                    QtScreenSource().screens(), folder->path(), true, folder};
            }};
}

} // namespace pallimar::contract
