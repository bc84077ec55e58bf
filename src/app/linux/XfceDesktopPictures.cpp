/*
 * Reads and writes XFCE's per-monitor, per-workspace wallpaper settings through blocking D-Bus
 * calls to xfconf. A set lists the existing backdrop properties once, derives from that list both
 * the monitor folders and the workspaces to write, then stores a style and a file in each
 * combination. A read looks at one place instead: the monitor's named folder, at the single-mode
 * workspace or the current one. Nothing is cached between calls, so changes made by the desktop or
 * the window manager are picked up next time.
 */
#include "app/linux/XfceDesktopPictures.h"

#include "app/linux/DesktopErrors.h"
#include "app/linux/X11Root.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace pallimar {
namespace {

// More would be a window manager's mistake, and each one costs two property writes per monitor.
constexpr int maxWorkspaces = 64;
// Zoomed: scaled proportionally to cover the monitor, the overflow clipped.
constexpr int zoomed = 5;

// The error code of a read whose property or channel xfconf does not have: a fact, not a failure to ask.
constexpr int notSet = 1;

const QString monitorPrefix = QStringLiteral("/backdrop/screen0/monitor");

// An output called HDMI-1 gives /backdrop/screen0/monitorHDMI-1. Without a name there is no folder
// to address, so reads answer unknown and sets fail before writing anything.
std::optional<QString> monitorPath(const Screen& screen) {
    if (!screen.displayNumber || screen.displayNumber->isEmpty())
        return std::nullopt;
    return monitorPrefix + *screen.displayNumber;
}

QString workspacePath(const QString& monitor, int workspace) {
    return monitor + QStringLiteral("/workspace") + QString::number(workspace);
}

} // namespace

const QString XfceDesktopPictures::desktopChannel = QStringLiteral("xfce4-desktop");

// The screen source is held by reference and must outlive this object. The workspaces function
// must be callable; it is asked again on each use, because the current workspace changes while the
// program runs.
XfceDesktopPictures::XfceDesktopPictures(const QDBusConnection& sessionBus, const ScreenSource& screens,
                                         std::function<Workspaces()> workspaces)
    : bus_(sessionBus)
    , screens_(screens)
    , workspaces_(std::move(workspaces)) {}

Result<QVariant> XfceDesktopPictures::property(const QString& name, const QString& channel) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                                       QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetProperty"));
    call << channel << name;
    // Blocks until xfconf replies or the call times out; a timeout arrives as an error message
    // too, so the type check below covers it.
    const QDBusMessage reply = bus_.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Only these two errors mean that xfconf answered and has no value. Everything else gets
        // code 0, which shownPicture reports as unknown rather than as no picture.
        const bool missing = reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound") ||
                             reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.ChannelNotFound");
        AppError error = desktopErrors::refused(QStringLiteral("xfconf"), reply.errorMessage());
        error.code = missing ? notSet : 0;
        return std::unexpected(error);
    }
    // The value travels inside a D-Bus variant; unwrapping it here lets callers use toInt, toBool
    // or toString directly.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

Status XfceDesktopPictures::setProperty(const QString& name, const QVariant& value) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                                       QStringLiteral("org.xfce.Xfconf"), QStringLiteral("SetProperty"));
    // SetProperty takes a variant, so the value is wrapped; passed bare, it would go out as a
    // plain int or string and the signature would not match.
    call << desktopChannel << name << QVariant::fromValue(QDBusVariant(value));
    const QDBusMessage reply = bus_.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(desktopErrors::refused(QStringLiteral("xfconf"), reply.errorMessage()));
    return {};
}

// The workspace number whose picture every workspace shows, when the desktop is set to one picture.
std::optional<int> XfceDesktopPictures::singleWorkspace() const {
    const auto single = property(QStringLiteral("/backdrop/single-workspace-mode"));
    if (!single || !single->toBool())
        return std::nullopt;
    const auto number = property(QStringLiteral("/backdrop/single-workspace-number"));
    // With the mode on but its number unreadable, workspace 0 is used; a negative number also
    // becomes 0.
    return number ? std::max(0, number->toInt()) : 0;
}

// Every property name under /backdrop; empty when xfconf cannot say.
QStringList XfceDesktopPictures::backdropProperties() const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                                       QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetAllProperties"));
    call << desktopChannel << QStringLiteral("/backdrop");
    const QDBusMessage reply = bus_.call(call);
    // An empty list does not stop a set: the named monitor folder is still written, and the
    // workspace count rests on the window manager's numbers alone.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().first()).keys();
}

QStringList XfceDesktopPictures::monitorPaths(const Screen& screen, const QStringList& backdrop) const {
    QStringList paths;
    if (const auto named = monitorPath(screen))
        paths.append(*named);
    // Older desktops numbered the monitors; such a folder, where present, is that monitor too.
    const auto index = screens_.screens().indexOf(screen);
    // A screen not in the list has index -1 and is ruled out below. The slash in the prefix test
    // keeps monitor1 from matching a property of monitor10.
    const QString numbered = monitorPrefix + QString::number(index);
    if (index >= 0 && !paths.contains(numbered) &&
        std::any_of(backdrop.begin(), backdrop.end(),
                    [&](const QString& name) { return name.startsWith(numbered + u'/'); }))
        paths.append(numbered);
    return paths;
}

// Takes the largest count any source gives. With 2 from the window manager, 4 from xfwm4 and a
// folder workspace5 on a connected monitor, the result is 6, since folders are numbered from 0.
// The clamp keeps at least one workspace and caps the writes.
int XfceDesktopPictures::workspaceCount(const QStringList& backdrop) const {
    int count = workspaces_().count;
    if (const auto configured = property(QStringLiteral("/general/workspace_count"), QStringLiteral("xfwm4")))
        count = std::max(count, configured->toInt());
    // Only the folders of monitors connected now: one left by a monitor long gone (or a hand-made
    // entry) would otherwise make every set write dozens of workspaces nobody has.
    QStringList monitors;
    for (const Screen& each : screens_.screens())
        monitors += monitorPaths(each, backdrop);
    static const QRegularExpression workspace(
        QStringLiteral("^(/backdrop/screen0/monitor[^/]+)/workspace(\\d+)/"));
    for (const QString& name : backdrop)
        if (const auto match = workspace.match(name);
            match.hasMatch() && monitors.contains(match.captured(1)))
            count = std::max(count, match.captured(2).toInt() + 1);
    return std::clamp(count, 1, maxWorkspaces);
}

ShownPicture XfceDesktopPictures::shownPicture(const Screen& screen) const {
    const auto monitor = monitorPath(screen);
    if (!monitor)
        return ShownPicture::unknown();
    const int workspace = singleWorkspace().value_or(workspaces_().current);
    const auto image = property(workspacePath(*monitor, workspace) + QStringLiteral("/last-image"));
    // A property that does not exist means no picture was chosen, while a failed call says nothing
    // about the picture, so the two must stay distinct.
    if (!image)
        return image.error().code == notSet ? ShownPicture::nothing() : ShownPicture::unknown();
    if (image->toString().isEmpty())
        return ShownPicture::nothing();
    return ShownPicture::of(image->toString());
}

Status XfceDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    if (!monitorPath(screen))
        return std::unexpected(desktopErrors::unnamedMonitor());

    const QStringList backdrop = backdropProperties();
    // A set, because the current workspace is usually among the counted ones already. Adding it
    // covers a current number beyond the count: count 2 and current 3 give 0, 1 and 3.
    std::set<int> targets;
    if (const auto single = singleWorkspace()) {
        targets.insert(*single);
    } else {
        for (int i = 0; i < workspaceCount(backdrop); ++i)
            targets.insert(i);
        targets.insert(workspaces_().current);
    }
    // Stops at the first refused write; earlier writes stay in place, so a failed set can leave
    // some workspaces with the new picture. The style goes first, so it is already stored when the
    // file name arrives.
    for (const QString& monitor : monitorPaths(screen, backdrop))
        for (int workspace : targets) {
            const QString path = workspacePath(monitor, workspace);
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
        // Clamped while still long, so the narrowing to int cannot overflow: 100 desktops become
        // 64, and the current index stays within 0 to 63.
        workspaces.count =
            int(std::clamp(root->cardinal("_NET_NUMBER_OF_DESKTOPS").value_or(1), 1L, long(maxWorkspaces)));
        workspaces.current =
            int(std::clamp(root->cardinal("_NET_CURRENT_DESKTOP").value_or(0), 0L, long(maxWorkspaces - 1)));
    }
    return workspaces;
}

} // namespace pallimar
