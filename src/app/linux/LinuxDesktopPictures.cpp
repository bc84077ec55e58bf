/*
 * Chooses and builds the object that reads and sets wallpapers on a Linux desktop.
 * desktopPicturesForSession() works out the desktop from the process environment and leaves the
 * choice to makeDesktopPictures(), except for a GNOME session whose shell switches to the dark
 * picture, which it builds itself. The GSettings and LXQt backends are given the same subfolder
 * for composites, and the swaybg one is built by a helper because two desktops need it.
 */
#include "app/linux/LinuxDesktopPictures.h"

#include "app/NoDesktopPictures.h"
#include "app/linux/CosmicDesktopPictures.h"
#include "app/linux/DeepinDesktopPictures.h"
#include "app/linux/GSettingsDesktopPictures.h"
#include "app/linux/HyprlandDesktopPictures.h"
#include "app/linux/KdeDesktopPictures.h"
#include "app/linux/LxqtDesktopPictures.h"
#include "app/linux/PrimaryOutputDesktopPictures.h"
#include "app/linux/SwayDesktopPictures.h"
#include "app/linux/SwaybgDesktopPictures.h"
#include "app/linux/X11RootDesktopPictures.h"
#include "app/linux/XfceDesktopPictures.h"

#include <QDir>
#include <QStandardPaths>

namespace pallimar {
namespace {

// Our own swaybg's PID file lives beside the session's other runtime files.
std::unique_ptr<SwaybgDesktopPictures> ownSwaybg() {
    // Hyprland and the plain wlroots case both come through here, so they give swaybg the same
    // folder under the runtime location.
    return std::make_unique<SwaybgDesktopPictures>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
            .filePath(QStringLiteral("pallimar")));
}

// The spanned composites are the backend's own, apart from the wallpapers housekeeping looks at.
QString compositeFolder(const QString& wallpaperFolder) {
    // This only joins the path, so "/w" gives "/w/spanned"; nothing is created on disk here.
    return QDir(wallpaperFolder).filePath(QStringLiteral("spanned"));
}

} // namespace

std::unique_ptr<DesktopPictures> makeDesktopPictures(DesktopKind kind, const ScreenSource& screens,
                                                     const QString& wallpaperFolder) {
    const QString composites = compositeFolder(wallpaperFolder);
    using Flavour = GSettingsDesktopPictures::Flavour;
    switch (kind) {
    case DesktopKind::Xfce:
        return std::make_unique<XfceDesktopPictures>(QDBusConnection::sessionBus(), screens, x11Workspaces);
    case DesktopKind::Gnome:
        return std::make_unique<GSettingsDesktopPictures>(Flavour::Gnome, screens, composites);
    case DesktopKind::Cinnamon:
        return std::make_unique<GSettingsDesktopPictures>(Flavour::Cinnamon, screens, composites);
    case DesktopKind::Mate:
        return std::make_unique<GSettingsDesktopPictures>(Flavour::Mate, screens, composites);
    case DesktopKind::Kde:
        return std::make_unique<KdeDesktopPictures>(QDBusConnection::sessionBus());
    case DesktopKind::Sway:
        return std::make_unique<SwayDesktopPictures>();
    case DesktopKind::X11Root:
        return std::make_unique<X11RootDesktopPictures>(screens);
    case DesktopKind::Lxqt:
        // sessionSettingsFile() uses the same profile name that the backend passes to pcmanfm-qt,
        // so it reads back the settings of the profile it changes.
        return std::make_unique<LxqtDesktopPictures>(screens, composites,
                                                     LxqtDesktopPictures::sessionSettingsFile());
    case DesktopKind::Deepin:
        return std::make_unique<DeepinDesktopPictures>(QDBusConnection::sessionBus());
    case DesktopKind::Hyprland:
        return std::make_unique<HyprlandDesktopPictures>(ownSwaybg());
    case DesktopKind::Cosmic:
        return std::make_unique<CosmicDesktopPictures>(CosmicDesktopPictures::defaultFolder());
    case DesktopKind::Wlroots:
        return ownSwaybg();
    case DesktopKind::BudgieWayland:
        // The GNOME backend is built around the screen source handed to this callback and not
        // around `screens`, so it works with the screens that source gives it.
        return std::make_unique<PrimaryOutputDesktopPictures>(screens, [&](const ScreenSource& primary) {
            return std::make_unique<GSettingsDesktopPictures>(Flavour::Gnome, primary, composites);
        });
    case DesktopKind::Unsupported:
        break;
    }
    // An unsupported desktop still gets an object rather than a null pointer, so callers can use
    // the result without testing it.
    return std::make_unique<NoDesktopPictures>(NoDesktopPictures::fromEnvironment());
}

std::unique_ptr<DesktopPictures> desktopPicturesForSession(const ScreenSource& screens,
                                                           const QString& wallpaperFolder) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const DesktopKind kind = desktopKind(environment);
    // makeDesktopPictures() maps this kind to the Gnome flavour, whose switchesWithStyle() is
    // false in every case. The GnomeShell flavour has to be chosen here, where the environment is
    // at hand; it uses the same keys and the same composite folder.
    if (kind == DesktopKind::Gnome && shellSwitchesDarkPicture(environment))
        return std::make_unique<GSettingsDesktopPictures>(GSettingsDesktopPictures::Flavour::GnomeShell,
                                                          screens, compositeFolder(wallpaperFolder));
    return makeDesktopPictures(kind, screens, wallpaperFolder);
}

} // namespace pallimar
