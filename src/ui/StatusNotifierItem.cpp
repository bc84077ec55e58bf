/*
 * Publishes a tray icon on the session bus under the org.kde.StatusNotifierItem interface and
 * announces it to the panel's watcher. The item holds the state; a child adaptor answers D-Bus
 * property reads from it and passes its tooltip and label signals on to the bus, so that panels
 * know to read again. The menu travels separately, through DbusMenuExporter. The item itself is
 * not on the bus until show(), which exports the object, claims a service name and then registers
 * that name; the registration is sent again whenever a watcher appears.
 */
#include "ui/StatusNotifierItem.h"

#include "core/Log.h"
#include "ui/DbusMenuExporter.h"
#include "ui/MenuBarIcon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QtEndian>

namespace pallimar {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// One picture of an icon: width, height and ARGB32 pixels in network byte order, (iiay).
struct IconPixmap {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using IconPixmaps = QList<IconPixmap>;

// (sa(iiay)ss): icon name, icon pictures, title, text.
struct ToolTip {
    QString iconName;
    IconPixmaps pixmaps;
    QString title;
    QString text;
};

} // namespace
} // namespace pallimar

// Q_DECLARE_METATYPE works only at global scope, so the namespace closes above and reopens below.
// QList<IconPixmap> needs no line of its own: Qt derives it from the element type.
Q_DECLARE_METATYPE(pallimar::IconPixmap)
Q_DECLARE_METATYPE(pallimar::ToolTip)

namespace pallimar {

namespace {

// The order of the fields written here is the D-Bus signature, (iiay); changing it changes what
// panels decode.
QDBusArgument& operator<<(QDBusArgument& out, const IconPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.pixels;
    out.endStructure();
    return out;
}

// The item only sends these structures, but qDBusRegisterMetaType needs both directions, and this
// one must read in the order the other writes.
const QDBusArgument& operator>>(const QDBusArgument& in, IconPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.pixels;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

// Renders the icon once per tray size. A size for which the icon yields no picture is left out, so
// the list may be shorter than trayIconSizes or empty.
IconPixmaps pixmapsOf(const QIcon& icon) {
    IconPixmaps list;
    for (const int size : trayIconSizes) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        // Width and height come from the image and not from the requested size, since QIcon may
        // return a smaller picture or, on a scaled display, a larger one. Each pixel takes four
        // bytes: 22 x 22 gives 1936.
        IconPixmap pixmap{image.width(), image.height(), QByteArray(image.width() * image.height() * 4, 0)};
        auto* out = reinterpret_cast<quint32*>(pixmap.pixels.data());
        // An ARGB32 pixel is one integer in the host's byte order. Converted to big endian,
        // 0xFF102030 becomes the bytes FF 10 20 30 on every machine.
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        list.append(pixmap);
    }
    return list;
}

// The D-Bus face of the item. It keeps no copies: each property read goes to the item or returns a
// constant, so a change needs only a signal to make panels read again.
class ItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(pallimar::IconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(pallimar::IconPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(pallimar::IconPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(pallimar::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ label)
public:
    explicit ItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item)
        , item_(*item) {
        connect(item, &StatusNotifierItem::toolTipChanged, this, &ItemAdaptor::NewToolTip);
        connect(item, &StatusNotifierItem::labelChanged, this, &ItemAdaptor::XAyatanaNewLabel);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QCoreApplication::applicationName(); }
    QString title() const { return QCoreApplication::applicationName(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return item_.iconThemePath(); }
    QString iconName() const { return item_.iconName(); }
    IconPixmaps iconPixmap() const { return pixmapsOf(item_.icon()); }
    QString empty() const { return {}; }
    IconPixmaps noPixmaps() const { return {}; }
    // The text goes into the title field; icon name, pictures and body stay empty.
    ToolTip toolTip() const { return {{}, {}, item_.toolTip(), {}}; }
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return QDBusObjectPath(DbusMenuExporter::path); }
    QString label() const { return item_.label(); }

public slots:
    void Activate(int x, int y) { item_.activate({x, y}); }
    // Only panels that draw no menus ask for one so.
    void ContextMenu(int x, int y) { item_.activate({x, y}); }
    // Middle clicks and scrolling do nothing, but the slots must exist so that a panel's call gets
    // a normal reply and not an unknown-method error.
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem& item_;
};

} // namespace

// Compares only the file name, exactly and with case: "/usr/bin/gnome-shell" matches,
// "/usr/bin/plasmashell" does not.
bool watcherShowsLabels(const QString& program) {
    static const QStringList showing = {QStringLiteral("gnome-shell"),
                                        QStringLiteral("ayatana-indicator-application-service"),
                                        QStringLiteral("indicator-application-service")};
    return showing.contains(QFileInfo(program).fileName());
}

// The watcher is built from bus_, not from the argument, which has been moved from by then; this
// relies on bus_ being declared before watcher_ in the class.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , watcher_(watcherService, bus_, QDBusServiceWatcher::WatchForRegistration) {
    qDBusRegisterMetaType<IconPixmap>();
    qDBusRegisterMetaType<IconPixmaps>();
    qDBusRegisterMetaType<ToolTip>();
    // The themed icon by name when installed; else the build tree's own folder of icons, where the
    // panel finds the same name. The pictures are for panels that look up no names.
    iconName_ = trayIconName();
    if (!QIcon::hasThemeIcon(iconName_))
        iconThemePath_ = builtIconFolder();
    icon_ = trayIcon();
    // Owned by the item as its child. It has to be there before show(), whose ExportAdaptors
    // registration publishes the item through it.
    new ItemAdaptor(this);
    connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItem::registerWithWatcher);
}

// The connection is shared and outlives the item, so the object path and the service name have to
// be given back here.
StatusNotifierItem::~StatusNotifierItem() {
    if (!bus_.isConnected())
        return;
    bus_.unregisterObject(path);
    if (!service_.isEmpty())
        bus_.unregisterService(service_);
}

// An unchanged text sends no signal, which spares the panel a needless read over the bus.
void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == toolTip_)
        return;
    toolTip_ = text;
    emit toolTipChanged();
}

void StatusNotifierItem::setLabel(const QString& text) {
    if (text == label_)
        return;
    label_ = text;
    // The second argument is the guide; it repeats the label, as the XAyatanaLabelGuide property
    // does.
    emit labelChanged(label_, label_);
}

// Finds out which program runs the watcher: service name to owner, owner to process id, process id
// to command line. Any step that fails counts as no label. The bus queries block, and the answer
// holds only for the watcher running at that moment.
bool StatusNotifierItem::showsLabel() const {
    if (!bus_.isConnected())
        return false;
    const QDBusReply<QString> owner = bus_.interface()->serviceOwner(watcherService);
    if (!owner.isValid())
        return false;
    const QDBusReply<uint> pid = bus_.interface()->servicePid(owner.value());
    if (!pid.isValid())
        return false;
    // The arguments in cmdline are separated by zero bytes, and the first one is the program. The
    // shorter /proc/<pid>/comm would not do: Linux cuts it at 15 characters, less than the
    // indicator services' names.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid.value()));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    return watcherShowsLabels(QString::fromLocal8Bit(cmdline.readAll().split('\0').value(0)));
}

// The item keeps only a plain pointer, so the menu must stay alive for as long as the item may pop
// it up or export it.
void StatusNotifierItem::setMenu(QMenu* menu) {
    menu_ = menu;
    exporter_ = std::make_unique<DbusMenuExporter>(menu, bus_);
}

void StatusNotifierItem::menuChanged() {
    if (exporter_)
        exporter_->menuChanged();
}

void StatusNotifierItem::show() {
    // A service name is chosen once per item, so a second call does nothing.
    if (!bus_.isConnected() || !service_.isEmpty())
        return;
    // The counter keeps names apart when one process makes several items: process 4242 gets
    // org.kde.StatusNotifierItem-4242-1, then -2.
    static int items = 0;
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(++items);
    // The object comes before the name, and both before the watcher hears of them: a panel may
    // start reading properties as soon as it learns the name.
    if (!bus_.registerObject(path, this, QDBusConnection::ExportAdaptors) ||
        !bus_.registerService(service_)) {
        logLine(QStringLiteral("tray: could not publish the tray item on the session bus: %1")
                    .arg(bus_.lastError().message()));
        return;
    }
    registerWithWatcher();
}

// Called by show() and by the service watcher. A watcher that starts before show() finds no name
// yet, and there is nothing to announce.
void StatusNotifierItem::registerWithWatcher() {
    if (service_.isEmpty())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                       watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // Asynchronous, so a slow or absent watcher cannot hold up the program; the reply is not
    // looked at. Only the service name is sent, and panels look for the object at the conventional
    // path, /StatusNotifierItem.
    bus_.asyncCall(call);
}

void StatusNotifierItem::activate(const QPoint& at) {
    // On X11 the program may place a popup where the panel says; a Wayland client cannot place one
    // at the panel, and Qt would show it as a window of its own: the panel draws its menu instead.
    if (menu_ && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // A panel that knows no position sends 0, 0, which is a null point; the menu then opens at
        // the pointer.
        menu_->popup(at.isNull() ? QCursor::pos() : at);
        return;
    }
    // Answers the D-Bus call being handled, so this method is only for calls that arrive through
    // the adaptor's slots.
    sendErrorReply(QDBusError::NotSupported, QStringLiteral("The item is a menu"));
}

} // namespace pallimar

#include "StatusNotifierItem.moc"
