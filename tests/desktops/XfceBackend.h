/*
 * Bundles a backend name with a factory that builds a new pictures backend, screen source and
 * temporary folder on each call, so that parameterized contract tests can run against the live
 * session.
 */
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
                struct Environment {
                    QTemporaryDir folder;
                    QtScreenSource screens;
                };
                // The subject takes a share of the environment, so the screens and the folder,
                // which QTemporaryDir deletes on destruction, outlive this lambda.
                auto environment = std::make_shared<Environment>();
                return DesktopPicturesSubject{
                    std::make_unique<XfceDesktopPictures>(QDBusConnection::sessionBus(), environment->screens,
                                                          x11Workspaces),
                    environment->screens.screens(), environment->folder.path(), true, environment};
            }};
}

} // namespace pallimar::contract
