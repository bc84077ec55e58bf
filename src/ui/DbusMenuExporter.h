#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;

namespace pallimar {

// A QMenu on the session bus as com.canonical.dbusmenu, the way panels read a tray item's menu and
// draw it themselves: the items' texts, states and submenus, and clicks sent back as triggers.
class DbusMenuExporter : public QObject {
    Q_OBJECT
public:
    static inline const QString path = QStringLiteral("/MenuBar");

    // Exports `menu` (which stays the caller's) at `path` on `bus`.
    DbusMenuExporter(QMenu* menu, QDBusConnection bus, QObject* parent = nullptr);
    ~DbusMenuExporter() override;

    // Tells the panels to read the menu again: its items were replaced or changed.
    void menuChanged();

    // For the bus interface: the item `id` (0 is the menu itself) and its children.
    QVariantMap properties(int id, const QStringList& names) const;
    QList<int> children(int id) const;
    bool exists(int id) const;
    void clicked(int id);
    uint revision() const { return revision_; }

signals:
    void layoutUpdated(uint revision, int parent);

private:
    int idOf(QAction* action);
    QAction* action(int id) const;

    QPointer<QMenu> menu_;
    QDBusConnection bus_;
    QHash<QAction*, int> ids_;
    QHash<int, QPointer<QAction>> actions_;
    int nextId_ = 1;
    uint revision_ = 1;
};

} // namespace pallimar
