#pragma once

#include "app/DesktopStyle.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <memory>
#include <optional>

namespace pallimar {

class DesktopStyleWatch;

// The desktop's light-or-dark and contrast preferences, followed as they change. The desktop portal's
// appearance settings come first; for a value no portal answers (none runs, or it has no such
// setting), the desktop's own setting stands in: GNOME's GSettings keys, or on Plasma the colour
// scheme in kdeglobals. The fallback is read at once, the portal asked asynchronously with a bounded
// wait, so nothing blocks the main thread; every change comes through the main loop.
class DesktopStyleReader final : public QObject {
    Q_OBJECT
public:
    enum class Fallback { gnomeSettings, kdeglobals };
    enum class Source { none, portal, gnomeSettings, kdeglobals };
    // How long a portal may take to answer before the fallback's values stay.
    static constexpr int portalTimeoutMs = 2000;

    // `kdeglobals` is Plasma's settings file, read for Fallback::kdeglobals.
    DesktopStyleReader(const QDBusConnection& bus, Fallback fallback, QString kdeglobals,
                       QObject* parent = nullptr);
    ~DesktopStyleReader() override;

    const DesktopStyle& style() const { return style_; }
    // Where the colour scheme comes from now.
    Source colorSchemeSource() const;
    // The style and its source, for the log.
    QString describe() const;

    // Plasma's own portal calls a colour scheme dark when its window background is darker than this
    // grey (qGray, 0–255).
    static constexpr int kdeDarkBelowGray = 192;

signals:
    void changed();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void askPortal(const QString& key, const QString& method);
    void portalValue(const QString& key, const QVariant& value);
    void refresh();

    QDBusConnection bus_;
    std::unique_ptr<DesktopStyleWatch> fallback_;
    bool followsPortal_ = false;
    std::optional<ColorScheme> portalScheme_;
    std::optional<bool> portalContrast_;
    DesktopStyle style_;
};

// The portal's color-scheme value: 1 dark, 2 light, anything else no preference.
ColorScheme portalColorScheme(uint value);
// GNOME's color-scheme key: "prefer-dark", "prefer-light", "default".
ColorScheme gnomeColorScheme(const QString& value);
// The colour scheme of a kdeglobals file, from [Colors:Window] BackgroundNormal; none without one.
ColorScheme kdeColorScheme(const QByteArray& kdeglobals);

} // namespace pallimar
