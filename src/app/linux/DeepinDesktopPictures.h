#pragma once

#include "app/DesktopPictures.h"

#include <QDBusConnection>

namespace pallimar {

// Deepin's appearance daemon keeps a picture per monitor (by output name) for the workspace shown:
// SetMonitorBackground and GetCurrentWorkspaceBackgroundForMonitor, on org.deepin.dde.Appearance1
// (Deepin 23) or com.deepin.daemon.Appearance (Deepin 20), whichever runs.
class DeepinDesktopPictures final : public DesktopPictures {
public:
    explicit DeepinDesktopPictures(const QDBusConnection& sessionBus);

    ShownPicture shownPicture(const Screen& screen) const override;
    Status setPicture(const Screen& screen, const QString& file) override;

private:
    Result<QString> call(const QString& method, const QVariantList& arguments) const;

    QDBusConnection bus_;
};

} // namespace pallimar
