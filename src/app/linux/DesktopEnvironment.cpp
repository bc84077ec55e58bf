#include "app/linux/DesktopEnvironment.h"

#include <optional>

namespace pallimar {
namespace {

// Window managers that leave the root window's background to whoever sets it.
bool isBareWindowManager(const QString& name) {
    static const QStringList names = {
        QStringLiteral("i3"),       QStringLiteral("openbox"), QStringLiteral("bspwm"),
        QStringLiteral("awesome"),  QStringLiteral("dwm"),     QStringLiteral("herbstluftwm"),
        QStringLiteral("fluxbox"),  QStringLiteral("icewm"),   QStringLiteral("xmonad"),
        QStringLiteral("spectrwm"), QStringLiteral("qtile"),   QStringLiteral("windowmaker"),
        QStringLiteral("wmaker"),   QStringLiteral("jwm"),     QStringLiteral("fvwm"),
        QStringLiteral("fvwm3"),    QStringLiteral("twm"),     QStringLiteral("leftwm"),
        QStringLiteral("blackbox"),
    };
    return names.contains(name);
}

// Wayland compositors whose background we draw or configure ourselves.
std::optional<DesktopKind> waylandCompositorKind(const QString& name) {
    static const QStringList layerShell = {
        QStringLiteral("river"),   QStringLiteral("labwc"),   QStringLiteral("niri"),
        QStringLiteral("wayfire"), QStringLiteral("wlroots"), QStringLiteral("dwl"),
    };
    if (name == QLatin1String("hyprland"))
        return DesktopKind::Hyprland;
    if (name == QLatin1String("cosmic"))
        return DesktopKind::Cosmic;
    if (layerShell.contains(name))
        return DesktopKind::Wlroots;
    return std::nullopt;
}

std::optional<DesktopKind> kindOf(QString name) {
    name = name.trimmed().toLower();
    if (name.startsWith(QLatin1String("x-")))
        name = name.mid(2);
    if (name.isEmpty())
        return std::nullopt;
    if (name == QLatin1String("xfce") || name == QLatin1String("xfce4") || name == QLatin1String("xubuntu"))
        return DesktopKind::Xfce;
    if (name == QLatin1String("cinnamon") || name.startsWith(QLatin1String("cinnamon")))
        return DesktopKind::Cinnamon;
    if (name == QLatin1String("mate"))
        return DesktopKind::Mate;
    if (name == QLatin1String("kde") || name == QLatin1String("plasma") ||
        name == QLatin1String("plasmawayland") || name == QLatin1String("plasmax11"))
        return DesktopKind::Kde;
    if (name == QLatin1String("gnome") || name == QLatin1String("gnome-xorg") ||
        name == QLatin1String("gnome-classic") || name == QLatin1String("ubuntu") ||
        name == QLatin1String("ubuntu-xorg") || name == QLatin1String("unity") ||
        name == QLatin1String("budgie") || name == QLatin1String("budgie-desktop") ||
        name == QLatin1String("pantheon"))
        return DesktopKind::Gnome;
    if (name == QLatin1String("sway"))
        return DesktopKind::Sway;
    if (name == QLatin1String("lxqt"))
        return DesktopKind::Lxqt;
    if (name == QLatin1String("deepin") || name == QLatin1String("dde"))
        return DesktopKind::Deepin;
    if (const auto kind = waylandCompositorKind(name))
        return kind;
    if (isBareWindowManager(name))
        return DesktopKind::X11Root;
    return std::nullopt;
}

} // namespace

DesktopKind desktopKind(const QProcessEnvironment& environment) {
    const QString sessionType = environment.value(QStringLiteral("XDG_SESSION_TYPE")).trimmed().toLower();
    const bool wayland = sessionType == QLatin1String("wayland") ||
                         (sessionType.isEmpty() && environment.contains(QStringLiteral("WAYLAND_DISPLAY")));
    // The backend a named desktop gets in this session, if any.
    auto decide = [&](const QString& name) -> std::optional<DesktopKind> {
        const auto kind = kindOf(name);
        if (!kind)
            return std::nullopt;
        // A bare X11 window manager's background needs X11; under Wayland it would be XWayland's.
        if (*kind == DesktopKind::X11Root && wayland)
            return std::nullopt;
        // Budgie on labwc shows one picture filling every output: a spanned composite would be wrong.
        if (*kind == DesktopKind::Gnome && wayland &&
            name.trimmed().toLower().startsWith(QLatin1String("budgie")))
            return DesktopKind::BudgieWayland;
        // swaymsg needs sway's socket; without it, sway is one more layer-shell compositor.
        if (*kind == DesktopKind::Sway && !environment.contains(QStringLiteral("SWAYSOCK")))
            return DesktopKind::Wlroots;
        return kind;
    };

    const QString current = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // "ubuntu:GNOME", "Budgie:GNOME", "Unity:Unity7:ubuntu": the first entry we know decides.
    for (const QString& entry : current.split(u':', Qt::SkipEmptyParts))
        if (const auto kind = decide(entry))
            return *kind;
    if (!current.trimmed().isEmpty())
        return DesktopKind::Unsupported;

    // DESKTOP_SESSION may be a path to the session file on some display managers.
    QString session = environment.value(QStringLiteral("DESKTOP_SESSION"));
    session = session.section(u'/', -1);
    if (const auto kind = decide(session))
        return *kind;
    if (!session.trimmed().isEmpty())
        return DesktopKind::Unsupported;

    // No desktop named at all: a compositor's own socket tells, else a window manager started from
    // ~/.xinitrc, else a Wayland session that may offer the layer shell.
    if (environment.contains(QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE")))
        return DesktopKind::Hyprland;
    if (environment.contains(QStringLiteral("SWAYSOCK")))
        return DesktopKind::Sway;
    if (wayland)
        return DesktopKind::Wlroots;
    if (sessionType == QLatin1String("x11") ||
        (sessionType.isEmpty() && environment.contains(QStringLiteral("DISPLAY"))))
        return DesktopKind::X11Root;
    return DesktopKind::Unsupported;
}

bool shellSwitchesDarkPicture(const QProcessEnvironment& environment) {
    const QString first = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                              .section(u':', 0, 0, QString::SectionSkipEmpty)
                              .trimmed()
                              .toLower();
    return first == QLatin1String("gnome") || first == QLatin1String("ubuntu") ||
           first == QLatin1String("gnome-classic");
}

} // namespace pallimar
