/*
 * Offers a QMenu to desktop panels over D-Bus as com.canonical.dbusmenu. Calls arrive at an
 * adaptor, which puts them to the exporter and packs the answers into the structures streamed
 * below. Panels know items by number: the exporter hands numbers out while it lists a menu's
 * children, and keeps one map from item to number and one from number to a guarded pointer. After
 * a change to the menu, menuChanged() drops the numbers of vanished items, raises the revision and
 * signals panels to read the layout again. Clicks come back by number and run later from the event
 * loop.
 */
#include "ui/DbusMenuExporter.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>

// Named, not anonymous: QtDBus finds a method's parameter types by their names.
namespace pallimar::dbusmenu {

// One item with its children, each child a variant holding the same: (ia{sv}av).
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

struct ItemProperties {
    int id = 0;
    QVariantMap properties;
};

// Streamed as (isvu); the operators below must keep this field order.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

} // namespace pallimar::dbusmenu

Q_DECLARE_METATYPE(pallimar::dbusmenu::MenuLayout)
Q_DECLARE_METATYPE(pallimar::dbusmenu::ItemProperties)
Q_DECLARE_METATYPE(pallimar::dbusmenu::MenuEvent)

namespace pallimar {

namespace dbusmenu {

// A D-Bus signature cannot contain itself, so each child is wrapped in a variant. Streaming that
// variant calls this operator again for the child, down to the leaves.
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& item) {
    out.beginStructure();
    out << item.id << item.properties;
    // The element type is named up front, so an item without children still sends a correctly
    // typed empty array.
    out.beginArray(qMetaTypeId<QDBusVariant>());
    for (const MenuLayout& child : item.children)
        out << QDBusVariant(QVariant::fromValue(child));
    out.endArray();
    out.endStructure();
    return out;
}

// Only ever sent; panels send no layouts back.
const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayout&) {
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const ItemProperties& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}

// Registering the type with QtDBus takes both operators; this one reads nothing and leaves the
// item as it was.
const QDBusArgument& operator>>(const QDBusArgument& in, ItemProperties&) {
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const MenuEvent& event) {
    out.beginStructure();
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

// dbusmenu marks the mnemonic with an underscore where Qt uses an ampersand.
QString dbusLabel(QString text) {
    // Doubled before the loop adds underscores of its own, which must stay single: "R&&D_1 &Open"
    // becomes "R&D__1 _Open". An ampersand at the very end has nothing to mark and is kept.
    text.replace(u'_', QStringLiteral("__"));
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            label += text[i + 1] == u'&' ? QStringLiteral("&") : QStringLiteral("_") + text[i + 1];
            ++i;
        } else {
            label += text[i];
        }
    }
    return label;
}

} // namespace dbusmenu

namespace {

using dbusmenu::ItemProperties;
using dbusmenu::MenuEvent;
using dbusmenu::MenuLayout;

// The D-Bus face of the exporter. Its public slots are the interface's methods, so their names and
// signatures are fixed by the protocol.
class MenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    MenuAdaptor(DbusMenuExporter* menu, QDBusConnection bus)
        : QDBusAbstractAdaptor(menu)
        , menu_(*menu)
        , bus_(std::move(bus)) {
        connect(menu, &DbusMenuExporter::layoutUpdated, this, &MenuAdaptor::LayoutUpdated);
    }

    uint version() const { return 3; }
    QString textDirection() const {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                     : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // QtDBus looks a parameter's type up by the name written here: spelled out in full.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   pallimar::dbusmenu::MenuLayout& layout) {
        // The reply carries the returned revision first and `layout` second.
        layout = build(parentId, recursionDepth, propertyNames);
        return menu_.revision();
    }
    QList<ItemProperties> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
        QList<ItemProperties> found;
        // Unknown numbers are left out without an error, as a panel may ask about an item that has
        // just gone.
        for (const int id : ids)
            if (menu_.exists(id))
                found.append({id, menu_.properties(id, propertyNames)});
        return found;
    }
    QDBusVariant GetProperty(int id, const QString& name, const QDBusMessage& call) {
        const QVariant value = menu_.properties(id, {name}).value(name);
        // An empty variant cannot be sent, and the caller would wait for a reply that never comes.
        if (!value.isValid()) {
            // Marking the reply as delayed keeps QtDBus from sending the return value, so the
            // error is the only answer and the empty variant returned below goes nowhere.
            call.setDelayedReply(true);
            bus_.send(call.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("No property %1 on item %2").arg(name).arg(id)));
        }
        return QDBusVariant(value);
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        if (eventId == QLatin1String("clicked"))
            menu_.clicked(id);
    }
    QList<int> EventGroup(const QList<pallimar::dbusmenu::MenuEvent>& events) {
        QList<int> unknown;
        for (const MenuEvent& event : events) {
            // Only numbers without an item are reported back. A click on a disabled item, or an
            // event other than "clicked", counts as handled although nothing runs.
            if (!menu_.exists(event.id))
                unknown.append(event.id);
            else if (event.eventId == QLatin1String("clicked"))
                menu_.clicked(event.id);
        }
        return unknown;
    }
    // The menu is always up to date: nothing to fetch before it opens.
    bool AboutToShow(int) { return false; }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        for (const int id : ids)
            if (!menu_.exists(id))
                idErrors.append(id);
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);

private:
    // Depth counts down to 0: 0 gives the item alone, 1 adds its direct children, and -1 never
    // reaches 0, so the whole tree is built.
    MenuLayout build(int id, int depth, const QStringList& names) const {
        MenuLayout item{id, menu_.properties(id, names), {}};
        if (depth != 0)
            for (const int child : menu_.children(id))
                item.children.append(build(child, depth - 1, names));
        return item;
    }

    DbusMenuExporter& menu_;
    QDBusConnection bus_;
};

} // namespace

DbusMenuExporter::DbusMenuExporter(QMenu* menu, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , menu_(menu)
    , bus_(std::move(bus)) {
    // Registered before the object goes on the bus, so that the first call can already be decoded.
    // The lists are types of their own and need their own registration.
    qDBusRegisterMetaType<MenuLayout>();
    qDBusRegisterMetaType<ItemProperties>();
    qDBusRegisterMetaType<QList<ItemProperties>>();
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<QList<MenuEvent>>();
    // Owned by this object as its child; ExportAdaptors below finds it that way.
    new MenuAdaptor(this, bus_);
    if (bus_.isConnected())
        bus_.registerObject(path, this, QDBusConnection::ExportAdaptors);
}

DbusMenuExporter::~DbusMenuExporter() {
    if (bus_.isConnected())
        bus_.unregisterObject(path);
}

void DbusMenuExporter::menuChanged() {
    // Replaced items are gone from the menu, or soon deleted; forget their numbers.
    for (auto it = ids_.begin(); it != ids_.end();) {
        const QPointer<QAction>& known = actions_[it.value()];
        // An item still alive but no longer in any menu or widget counts as gone too.
        if (!known || known->associatedObjects().isEmpty()) {
            // The number is read through `it`, so this comes before the erase.
            actions_.remove(it.value());
            it = ids_.erase(it);
        } else {
            ++it;
        }
    }
    // Catches numbers the loop cannot reach. If item 5 is deleted and a new item at the same
    // address becomes 9, ids_ holds only 9, while 5 stays here with a null pointer.
    actions_.removeIf([](const auto& entry) { return !entry.value(); });
    // Parent 0 is the root, so panels read the whole menu again.
    emit layoutUpdated(++revision_, 0);
}

int DbusMenuExporter::idOf(QAction* item) {
    // A new item may sit where a deleted one was: its number is the one of a live item only.
    const auto found = ids_.constFind(item);
    if (found != ids_.cend() && actions_.value(*found) == item)
        return *found;
    // Counting on instead of reusing a number means a late click with an old number cannot hit a
    // newer item.
    const int id = nextId_++;
    ids_.insert(item, id);
    actions_.insert(id, item);
    return id;
}

// Null for an unknown number and for an item deleted since, because the map holds QPointers.
QAction* DbusMenuExporter::action(int id) const {
    return actions_.value(id).data();
}

bool DbusMenuExporter::exists(int id) const {
    return id == 0 || action(id);
}

// Listing a menu is what gives its items their numbers, hence the const_cast. Hidden items are
// listed as well and carry visible=false. An item without a submenu gives an empty list.
QList<int> DbusMenuExporter::children(int id) const {
    const QMenu* menu = id == 0 ? menu_.data() : (action(id) ? action(id)->menu() : nullptr);
    QList<int> list;
    if (menu)
        for (QAction* item : menu->actions())
            list.append(const_cast<DbusMenuExporter*>(this)->idOf(item));
    return list;
}

QVariantMap DbusMenuExporter::properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction* item = action(id)) {
        if (item->isSeparator()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), dbusmenu::dbusLabel(item->text()));
            if (item->isCheckable()) {
                // Checkable items outside an exclusive group show a check mark.
                const bool radio = item->actionGroup() && item->actionGroup()->isExclusive();
                all.insert(QStringLiteral("toggle-type"),
                           radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
                all.insert(QStringLiteral("toggle-state"), item->isChecked() ? 1 : 0);
            }
            if (item->menu())
                all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        }
        // Only what differs from the defaults is sent.
        if (!item->isEnabled())
            all.insert(QStringLiteral("enabled"), false);
        if (!item->isVisible())
            all.insert(QStringLiteral("visible"), false);
    }
    if (names.isEmpty())
        return all;
    // A name that is not set is left out: asking an enabled item for "enabled" gives an empty map,
    // which stands for the default.
    QVariantMap asked;
    for (const QString& name : names)
        if (all.contains(name))
            asked.insert(name, all.value(name));
    return asked;
}

void DbusMenuExporter::clicked(int id) {
    // The item is also the context of the queued call below: if it is deleted before the event
    // loop gets there, Qt drops the call.
    QAction* item = action(id);
    if (!item || !item->isEnabled())
        return;
    // The panel waits for the reply: answer first, and run the item (which may open a dialog) after.
    QMetaObject::invokeMethod(
        item, [item] { item->trigger(); }, Qt::QueuedConnection);
}

} // namespace pallimar

#include "DbusMenuExporter.moc"
