#pragma once

#include <QIcon>
#include <QString>

#include <memory>

class QMenu;

namespace pallimar {

// The item a tray shows: the icon, what it says when the pointer rests on it, the text some panels
// show beside it, and the menu it opens.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual QIcon icon() const = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual QString toolTip() const = 0;
    // Shown beside the icon where the panel shows such a label; empty for none.
    virtual void setLabel(const QString& text) = 0;
    virtual QString label() const = 0;
    // Whether the panel that shows the item shows its label too.
    virtual bool showsLabel() const = 0;
    // The menu, which stays the caller's; `menuChanged` after its items change.
    virtual void setMenu(QMenu* menu) = 0;
    virtual QMenu* menu() const = 0;
    virtual void menuChanged() {}
    virtual void show() = 0;
};

// An XEmbed tray icon (Qt's own), for trays that speak no StatusNotifierItem. Its pictures are all
// such a tray shows: a light glyph in a dark halo, readable on light and dark panels alike.
std::unique_ptr<StatusItem> makeXembedItem();

} // namespace pallimar
