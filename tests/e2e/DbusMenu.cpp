/*
 * Reads a tray item's menu and texts over D-Bus, and clicks in it, from outside the program that
 * owns it. registeredItem yields the "service/path" string the other functions take; menuLayout
 * turns that item's menu into a MenuNode tree, and the id of a node found there is what
 * clickMenuItem sends back. Menu calls go to one fixed object path and use only the service half
 * of the string, while property reads use both halves. Nothing is kept between calls, so a tree is
 * a snapshot.
 */
#include "DbusMenu.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>

namespace pallimar::e2e {

namespace {

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString menuPath = QStringLiteral("/MenuBar");

// (ia{sv}av): the id, the properties and the children, each child a variant holding the same.
MenuNode readNode(const QDBusArgument& argument) {
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.append(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

QString service(const QString& item) {
    return item.section(u'/', 0, 0);
}

// Everything after the first slash is kept: ":1.42/a/b" gives "/a/b", and an item without a slash
// gives "/".
QString path(const QString& item) {
    return u'/' + item.section(u'/', 1);
}

void collectIds(const MenuNode& node, QList<int>& ids) {
    ids.append(node.id);
    for (const MenuNode& child : node.children)
        collectIds(child, ids);
}

} // namespace

// Every underscore goes, so "_Open" reads "Open"; text to compare with must have none.
QString MenuNode::label() const {
    return properties.value(QStringLiteral("label")).toString().remove(u'_');
}

// Exporters leave out properties at their default, so a missing one means enabled.
bool MenuNode::enabled() const {
    return properties.value(QStringLiteral("enabled"), true).toBool();
}

// A missing state converts to 0, and an indeterminate one is not 1 either: both read as unchecked.
bool MenuNode::checked() const {
    return properties.value(QStringLiteral("toggle-state")).toInt() == 1;
}

// Depth first, the node itself before its children. The pointer leads into this tree and dies with
// it.
const MenuNode* MenuNode::find(const QString& wanted) const {
    if (label() == wanted)
        return this;
    for (const MenuNode& child : children)
        if (const MenuNode* found = child.find(wanted))
            return found;
    return nullptr;
}

std::optional<QString> registeredItem(const QDBusConnection& bus) {
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                           QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
    const QStringList items = watcher.property("RegisteredStatusNotifierItems").toStringList();
    // With no watcher on the bus the property is invalid and converts to an empty list too.
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

std::optional<MenuNode> menuLayout(const QDBusConnection& bus, const QString& item) {
    const auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service(item), menuPath, menuInterface, method);
        message.setArguments(arguments);
        return bus.call(message);
    };
    // Panels announce that a submenu opens before they read it; exporters may fill it only then.
    QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    // The reply holds a revision, then the root node, hence index 1 below.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    QList<int> ids;
    collectIds(readNode(reply.arguments().at(1).value<QDBusArgument>()), ids);
    // Each call blocks until answered, so submenus are filled before the second read; the answers
    // themselves are not needed.
    for (const int id : ids)
        call(QStringLiteral("AboutToShow"), {id});
    // Parent 0 is the root, depth -1 the whole tree, an empty list all properties.
    reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    return readNode(reply.arguments().at(1).value<QDBusArgument>());
}

// True means only that the message was queued, not that the item exists or reacted.
bool clickMenuItem(const QDBusConnection& bus, const QString& item, int id) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(service(item), menuPath, menuInterface, QStringLiteral("Event"));
    // The types must match the signature isvu: hence the wrapped variant and the unsigned time.
    message.setArguments({id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
                          uint(QDateTime::currentSecsSinceEpoch())});
    // Not waiting for the reply: an item may open a modal dialog before the program answers.
    return bus.send(message);
}

// Empty text stands for a failed call as well as for an empty property.
QString itemText(const QDBusConnection& bus, const QString& item, const QString& property) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service(item), path(item), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), property});
    const QDBusMessage reply = bus.call(message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

QString itemToolTip(const QDBusConnection& bus, const QString& item) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service(item), path(item), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip")});
    const QDBusMessage reply = bus.call(message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // (sa(iiay)ss): icon name, icon pixmaps, title, description.
    const QDBusArgument argument =
        reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString iconName, title, description;
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    // The pixmaps are read only to be passed over: the title comes after them in the stream.
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> description;
    argument.endStructure();
    return title;
}

} // namespace pallimar::e2e
