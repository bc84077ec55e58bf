#include "ui/MenuBarIcon.h"
#include "ui/StatusItem.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pallimar {

namespace {

class XembedItem final : public StatusItem {
public:
    XembedItem() {
        icon_.setIcon(trayIcon());
        // Users of a tray utility expect its menu on a left click as well as on a right click.
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger && icon_.contextMenu())
                                 icon_.contextMenu()->popup(QCursor::pos());
                         });
    }

    QIcon icon() const override { return icon_.icon(); }
    void setToolTip(const QString& text) override { icon_.setToolTip(text); }
    QString toolTip() const override { return icon_.toolTip(); }
    // An XEmbed tray shows pictures only.
    void setLabel(const QString& text) override { label_ = text; }
    QString label() const override { return label_; }
    bool showsLabel() const override { return false; }
    void setMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
    QMenu* menu() const override { return icon_.contextMenu(); }
    void show() override { icon_.show(); }

private:
    QSystemTrayIcon icon_;
    QString label_;
};

} // namespace

std::unique_ptr<StatusItem> makeXembedItem() {
    return std::make_unique<XembedItem>();
}

} // namespace pallimar
