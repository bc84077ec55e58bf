#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace pallimar::e2e {

// One item of a menu exported over com.canonical.dbusmenu, as a panel sees it.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;

    QString label() const;
    bool enabled() const;
    bool checked() const;
    // The first item, at any depth, whose label (mnemonic markers removed) is `label`.
    const MenuNode* find(const QString& label) const;
};

// The tray item that registered with the panel's StatusNotifierWatcher, as "service/path".
std::optional<QString> registeredItem(const QDBusConnection& bus);
// The menu of that item, read the way panels do (the whole tree, submenus opened first).
std::optional<MenuNode> menuLayout(const QDBusConnection& bus, const QString& item);
// Clicks one item of the menu, as a panel does when the user chooses it; does not wait for the effect.
bool clickMenuItem(const QDBusConnection& bus, const QString& item, int id);
// A text property of the item, such as the label indicator panels show beside it (XAyatanaLabel).
QString itemText(const QDBusConnection& bus, const QString& item, const QString& property);
// The title of the item's tooltip: what it says when the pointer rests on it.
QString itemToolTip(const QDBusConnection& bus, const QString& item);

} // namespace pallimar::e2e
