#include "app/linux/XfceDesktopPictures.h"

#include "app/linux/X11Root.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <set>

namespace pallimar {
namespace {

const QString channel = QStringLiteral("xfce4-desktop");
// Zoomed: scaled proportionally to cover the monitor, the overflow clipped.
constexpr int zoomed = 5;

AppError xfconfError(const QString& what) {
    return AppError{QString::fromLatin1(platformDomain), 0, QStringLiteral("xfconf: ") + what};
}

std::optional<QString> monitorPath(const Screen& screen) {
    if (!screen.displayNumber || screen.displayNumber->isEmpty())
        return std::nullopt;
    return QStringLiteral("/backdrop/screen0/monitor") + *screen.displayNumber;
}

QString workspacePath(const QString& monitor, int workspace) {
    return monitor + QStringLiteral("/workspace") + QString::number(workspace);
}

} // namespace

XfceDesktopPictures::XfceDesktopPictures(const QDBusConnection& sessionBus,
                                         std::function<Workspaces()> workspaces)
    : bus_(sessionBus)
    , workspaces_(std::move(workspaces)) {}

Result<QVariant> XfceDesktopPictures::property(const QString& name) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                                       QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetProperty"));
    call << channel << name;
    const QDBusMessage reply = bus_.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::unexpected(xfconfError(reply.errorMessage()));
    return reply.arguments().first().value<QDBusVariant>().variant();
}

Status XfceDesktopPictures::setProperty(const QString& name, const QVariant& value) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                                       QStringLiteral("org.xfce.Xfconf"), QStringLiteral("SetProperty"));
    call << channel << name << QVariant::fromValue(QDBusVariant(value));
    const QDBusMessage reply = bus_.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(xfconfError(reply.errorMessage()));
    return {};
}

// The workspace number whose picture every workspace shows, when the desktop is set to one picture.
std::optional<int> XfceDesktopPictures::singleWorkspace() const {
    const auto single = property(QStringLiteral("/backdrop/single-workspace-mode"));
    if (!single || !single->toBool())
        return std::nullopt;
    const auto number = property(QStringLiteral("/backdrop/single-workspace-number"));
    return number ? std::max(0, number->toInt()) : 0;
}

std::optional<QString> XfceDesktopPictures::picture(const Screen& screen) const {
    const auto monitor = monitorPath(screen);
    if (!monitor)
        return std::nullopt;
    const int workspace = singleWorkspace().value_or(workspaces_().current);
    const auto image = property(workspacePath(*monitor, workspace) + QStringLiteral("/last-image"));
    if (!image || image->toString().isEmpty())
        return std::nullopt;
    return image->toString();
}

Status XfceDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    const auto monitor = monitorPath(screen);
    if (!monitor)
        return std::unexpected(xfconfError(QStringLiteral("the monitor has no output name")));

    std::set<int> targets;
    if (const auto single = singleWorkspace()) {
        targets.insert(*single);
    } else {
        const Workspaces workspaces = workspaces_();
        for (int i = 0; i < std::max(1, workspaces.count); ++i)
            targets.insert(i);
        targets.insert(workspaces.current);
    }
    for (int workspace : targets) {
        const QString path = workspacePath(*monitor, workspace);
        if (auto set = setProperty(path + QStringLiteral("/image-style"), zoomed); !set)
            return set;
        if (auto set = setProperty(path + QStringLiteral("/last-image"), file); !set)
            return set;
    }
    return {};
}

Workspaces x11Workspaces() {
    Workspaces workspaces;
    if (const auto root = x11::RootWindow::open()) {
        workspaces.count = int(std::clamp(root->cardinal("_NET_NUMBER_OF_DESKTOPS").value_or(1), 1L, 64L));
        workspaces.current = int(std::clamp(root->cardinal("_NET_CURRENT_DESKTOP").value_or(0), 0L, 63L));
    }
    return workspaces;
}

} // namespace pallimar
