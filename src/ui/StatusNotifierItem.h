#pragma once

#include "ui/StatusItem.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>

#include <memory>

namespace pallimar {

class DbusMenuExporter;

// The tray item on panels that speak StatusNotifierItem, published by the program itself: Qt's own
// item says it is no menu, so a panel sends a left click to the program, whose menu then opens as a
// window of its own on Wayland; and it has no label. This one says it is a menu (the panel draws the
// menu on a left click as on a right one), carries the label the indicator panels show, and names
// its icon, themed or from the build tree, so that the panel recolours the symbolic glyph.
class StatusNotifierItem final : public QObject, public StatusItem, protected QDBusContext {
    Q_OBJECT
public:
    static inline const QString path = QStringLiteral("/StatusNotifierItem");

    explicit StatusNotifierItem(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    QIcon icon() const override { return icon_; }
    void setToolTip(const QString& text) override;
    QString toolTip() const override { return toolTip_; }
    void setLabel(const QString& text) override;
    QString label() const override { return label_; }
    bool showsLabel() const override;
    void setMenu(QMenu* menu) override;
    QMenu* menu() const override { return menu_; }
    void menuChanged() override;
    // Registers with the panel's watcher, now and whenever a watcher (re)starts.
    void show() override;

    // For the bus interface.
    QString iconName() const { return iconName_; }
    QString iconThemePath() const { return iconThemePath_; }
    // A panel asked the item itself for its menu: one that ignores that the item is a menu, or draws
    // no menus.
    void activate(const QPoint& at);

signals:
    void toolTipChanged();
    void labelChanged(const QString& label, const QString& guide);

private:
    void registerWithWatcher();

    QDBusConnection bus_;
    QString service_;
    QDBusServiceWatcher watcher_;
    QIcon icon_;
    QString iconName_;
    QString iconThemePath_;
    QString toolTip_;
    QString label_;
    QMenu* menu_ = nullptr;
    std::unique_ptr<DbusMenuExporter> exporter_;
};

// Whether the program that runs a StatusNotifier watcher shows items' labels: the indicator services
// of the Ayatana family and GNOME Shell's AppIndicator extension do; Plasma's and XFCE's trays do not.
bool watcherShowsLabels(const QString& program);

} // namespace pallimar
