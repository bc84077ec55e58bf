/*
 * Merges two sources of the desktop's style into one value and announces it when it differs from
 * the last. A local watch, on GSettings keys or on kdeglobals, is read synchronously in the
 * constructor, so a style exists before the event loop has delivered any portal reply. Portal
 * replies and change signals then fill two optionals, and these take precedence over the watch
 * field by field. Both paths end in refresh(), which re-reads the watch, combines the values and
 * emits changed() if the result is new.
 */
#include "app/linux/GSettingsAccess.h"

#include "app/linux/DesktopStyleReader.h"

#include "core/FileSystem.h"

#include <QColor>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaType>

#include <functional>

namespace pallimar {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");

// kdeglobals is a few kilobytes; anything far bigger is not worth reading on the main thread.
constexpr qint64 maxKdeglobalsBytes = 1024 * 1024;

} // namespace

ColorScheme portalColorScheme(uint value) {
    switch (value) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return ColorScheme::noPreference;
    }
}

// Matches exactly and with case; any other string, an empty one included, counts as no preference.
ColorScheme gnomeColorScheme(const QString& value) {
    if (value == QLatin1String("prefer-dark"))
        return ColorScheme::dark;
    if (value == QLatin1String("prefer-light"))
        return ColorScheme::light;
    return ColorScheme::noPreference;
}

// Scans line by line, tracking whether the current group is [Colors:Window], since other groups
// can hold a BackgroundNormal too. The first such key in that group decides: "42,46,50" gives a
// qGray of 45, below 192, so dark; "239,240,241" gives 239, so light. A malformed value ends the
// scan with no preference.
ColorScheme kdeColorScheme(const QByteArray& kdeglobals) {
    bool inWindowColors = false;
    for (QByteArray line : kdeglobals.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inWindowColors = line == "[Colors:Window]";
            continue;
        }
        if (!inWindowColors || !line.startsWith("BackgroundNormal"))
            continue;
        const qsizetype equals = line.indexOf('=');
        // The prefix test above also lets longer key names through; comparing the whole text
        // before '=' drops them.
        if (equals < 0 || line.left(equals).trimmed() != "BackgroundNormal")
            continue;
        const QList<QByteArray> parts = line.mid(equals + 1).split(',');
        // Parts after the third, such as an alpha value, are ignored.
        if (parts.size() < 3)
            return ColorScheme::noPreference;
        int rgb[3] = {};
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            rgb[i] = parts[i].trimmed().toInt(&ok);
            if (!ok || rgb[i] < 0 || rgb[i] > 255)
                return ColorScheme::noPreference;
        }
        return qGray(rgb[0], rgb[1], rgb[2]) < DesktopStyleReader::kdeDarkBelowGray ? ColorScheme::dark
                                                                                    : ColorScheme::light;
    }
    return ColorScheme::noPreference;
}

// The desktop's own settings, read at once and watched; `onChange` runs on the main thread.
class DesktopStyleWatch {
public:
    // The reader owns its watch through a pointer to this base, so deleting it must reach the
    // derived destructor, which disconnects handlers.
    virtual ~DesktopStyleWatch() = default;
    virtual DesktopStyle read() const = 0;
    virtual DesktopStyleReader::Source source() const = 0;
    std::function<void()> onChange;
};

namespace {

// GNOME's keys. GSettings tells of a change through the GLib main context, which Qt's event loop runs.
class GnomeSettingsWatch final : public DesktopStyleWatch {
public:
    // Either settings object may be null, and each is checked before use, so one can work without
    // the other. GSettings emits "changed" for a key only once it has been read with a handler
    // connected; the reader's first read() comes after this constructor and meets that condition.
    GnomeSettingsWatch()
        : interface_(gsettings::open("org.gnome.desktop.interface", "color-scheme"))
        , accessibility_(gsettings::open("org.gnome.desktop.a11y.interface", "high-contrast")) {
        if (interface_)
            g_signal_connect(interface_.get(), "changed::color-scheme",
                             G_CALLBACK(&GnomeSettingsWatch::changed), this);
        if (accessibility_)
            g_signal_connect(accessibility_.get(), "changed::high-contrast",
                             G_CALLBACK(&GnomeSettingsWatch::changed), this);
    }
    // The handlers carry a bare `this`. They go before the pointers are released, because a
    // GSettings object that someone else still references would otherwise call into a destroyed
    // watch.
    ~GnomeSettingsWatch() override {
        for (GSettings* settings : {interface_.get(), accessibility_.get()})
            if (settings)
                g_signal_handlers_disconnect_by_data(settings, this);
    }

    DesktopStyle read() const override {
        DesktopStyle style;
        if (interface_)
            style.colorScheme = gnomeColorScheme(gsettings::readString(interface_.get(), "color-scheme"));
        if (accessibility_)
            style.highContrast = g_settings_get_boolean(accessibility_.get(), "high-contrast");
        return style;
    }
    // Speaks for the colour scheme alone: without the interface settings it is none, even if high
    // contrast can still be read.
    DesktopStyleReader::Source source() const override {
        return interface_ ? DesktopStyleReader::Source::gnomeSettings : DesktopStyleReader::Source::none;
    }

private:
    // `self` must be cast to the very type whose `this` was given to g_signal_connect, as a void
    // pointer carries no type to adjust from. onChange is empty until the reader sets it.
    static void changed(GSettings*, gchar*, gpointer self) {
        if (const auto& onChange = static_cast<GnomeSettingsWatch*>(self)->onChange)
            onChange();
    }

    gsettings::SettingsPointer interface_;
    gsettings::SettingsPointer accessibility_;
};

// Plasma writes kdeglobals anew on a change of colour scheme (a new file in place of the old), so the
// folder is watched as well as the file.
class KdeglobalsWatch final : public DesktopStyleWatch {
public:
    explicit KdeglobalsWatch(QString file)
        : file_(std::move(file)) {
        watcher_.addPath(QFileInfo(file_).absolutePath());
        watchFile();
        QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] { changed(); });
        QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this] { changed(); });
    }

    DesktopStyle read() const override {
        const Result<QByteArray> data = readRegularFile(file_, maxKdeglobalsBytes, Links::follow);
        // A missing, unreadable or oversized file reads as no preference; high contrast is always
        // false from this source.
        return {data ? kdeColorScheme(*data) : ColorScheme::noPreference, false};
    }
    DesktopStyleReader::Source source() const override { return DesktopStyleReader::Source::kdeglobals; }

private:
    // QFileSystemWatcher drops a file once it is removed or replaced, so each change checks
    // whether the path must be added again. While the file is absent, the folder watch reports its
    // return.
    void watchFile() {
        if (!watcher_.files().contains(file_) && QFileInfo::exists(file_))
            watcher_.addPath(file_);
    }
    // One replacement may trigger both the folder and the file signal; the reader's refresh()
    // drops the repeat because the style is then unchanged.
    void changed() {
        watchFile();
        if (onChange)
            onChange();
    }

    QString file_;
    QFileSystemWatcher watcher_;
};

} // namespace

DesktopStyleReader::DesktopStyleReader(const QDBusConnection& bus, Fallback fallback, QString kdeglobals,
                                       QObject* parent)
    : QObject(parent)
    , bus_(bus) {
    if (fallback == Fallback::kdeglobals)
        fallback_ = std::make_unique<KdeglobalsWatch>(std::move(kdeglobals));
    else
        fallback_ = std::make_unique<GnomeSettingsWatch>();
    // The callback captures the reader, which owns the watch, so it cannot outlive its target.
    fallback_->onChange = [this] { refresh(); };
    style_ = fallback_->read();
    if (!bus_.isConnected())
        return;
    askPortal(colorSchemeKey, QStringLiteral("ReadOne"));
    askPortal(contrastKey, QStringLiteral("ReadOne"));
}

// Defined here, where DesktopStyleWatch is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
DesktopStyleReader::~DesktopStyleReader() = default;

DesktopStyleReader::Source DesktopStyleReader::colorSchemeSource() const {
    return portalScheme_ ? Source::portal : fallback_->source();
}

// The enum values index these arrays, so the text must stay in the order of the enumerators:
// Source::portal is 1, "the desktop portal".
QString DesktopStyleReader::describe() const {
    static const char* const schemes[] = {"no colour-scheme preference", "dark", "light"};
    static const char* const sources[] = {"nowhere", "the desktop portal", "GNOME's settings", "kdeglobals"};
    return QStringLiteral("desktop style: %1%2, from %3")
        .arg(QLatin1String(schemes[int(style_.colorScheme)]),
             style_.highContrast ? QStringLiteral(", high contrast") : QString(),
             QLatin1String(sources[int(colorSchemeSource())]));
}

// Sends one request and handles its reply later on the event loop. The pending call is a child of
// the reader, and the reader is the connection's context, so a reply arriving after destruction
// runs nothing.
void DesktopStyleReader::askPortal(const QString& key, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, method);
    call << appearanceGroup << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, portalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, key, method] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // Portals before ReadOne (Debian 12's) have only Read, whose value comes wrapped once more.
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // The check on the method ends the retries: a failing Read is not asked again.
            if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") &&
                method == QLatin1String("ReadOne"))
                askPortal(key, QStringLiteral("Read"));
            // Otherwise no portal, one without this setting, or one too slow: the fallback stays.
            return;
        }
        if (reply.arguments().isEmpty())
            return;
        // Qt follows a sender's signals only from a name owned when connecting: the portal, started by
        // the bus for this call, owns it now. Asked once more, no change in between is lost.
        if (!followsPortal_) {
            // The flag is set before the repeat request, so that second reply does not ask a third
            // time. If connecting fails, the flag stays false and the next reply tries again.
            followsPortal_ =
                bus_.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"),
                             this, SLOT(settingChanged(QString, QString, QDBusVariant)));
            if (followsPortal_)
                askPortal(key, method);
        }
        QVariant value = reply.arguments().constFirst();
        // Unwraps however many variant layers there are, so ReadOne's single layer and Read's
        // double one end in the same plain value.
        while (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        portalValue(key, value);
    });
}

// The signal covers all of the portal's settings groups, so other groups are filtered out here.
void DesktopStyleReader::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == appearanceGroup)
        portalValue(key, value.variant());
}

// A value that is not a uint leaves the earlier one in place. Any uint counts as an answer, even
// 0: portalScheme_ then holds noPreference and still overrides the fallback. Nothing clears either
// optional afterwards.
void DesktopStyleReader::portalValue(const QString& key, const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<uint>())
        return;
    const uint number = value.toUInt();
    if (key == colorSchemeKey)
        portalScheme_ = portalColorScheme(number);
    else if (key == contrastKey)
        portalContrast_ = number == 1;
    else
        return;
    refresh();
}

// Each field is chosen separately: if the portal has answered dark but nothing on contrast, and
// GNOME's high-contrast key is true, the result is dark with high contrast.
void DesktopStyleReader::refresh() {
    const DesktopStyle own = fallback_->read();
    const DesktopStyle style{portalScheme_.value_or(own.colorScheme),
                             portalContrast_.value_or(own.highContrast)};
    if (style == style_)
        return;
    // Stored before the signal, so slots that call style() see the new value.
    style_ = style;
    emit changed();
}

} // namespace pallimar
