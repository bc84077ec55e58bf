#include "ui/MenuBarIcon.h"

#include "core/BundleIdentifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStandardPaths>
#include <QSvgRenderer>

namespace pallimar {

namespace {

constexpr qreal side = 18;

// The colour the symbolic SVG draws in until a panel recolours it.
constexpr char symbolicPlaceholderColour[] = "#232629";

// The design is given with y pointing up from the bottom edge; Qt's y points down.
constexpr qreal flip(qreal y) {
    return side - y;
}

// A dot inscribed in the square (left, bottom, size) of the design.
QRectF dot(qreal left, qreal bottom, qreal size) {
    return {left, flip(bottom + size), size, size};
}

} // namespace

void drawMenuBarIcon(QPainter& painter, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    painter.setPen(QPen(color, 1.3));
    painter.drawRoundedRect(QRectF(1.5, flip(1.5 + 13), 15, 13), 3.2, 3.2);
    painter.drawLine(QPointF(1.5, flip(10.8)), QPointF(16.5, flip(10.8)));

    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.5, flip(13)), QPointF(5.5, flip(16.6)));
    painter.drawLine(QPointF(12.5, flip(13)), QPointF(12.5, flip(16.6)));

    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QRectF& d : {dot(4.0, 6.7, 1.6), dot(6.8, 6.7, 1.6), dot(9.05, 6.15, 2.7), dot(12.4, 6.7, 1.6),
                            dot(4.0, 3.6, 1.6), dot(6.8, 3.6, 1.6), dot(9.6, 3.6, 1.6), dot(12.4, 3.6, 1.6)})
        painter.drawEllipse(d);
    painter.restore();
}

QImage menuBarIconImage(qreal scale, const QColor& color) {
    const int pixels = qRound(side * scale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    drawMenuBarIcon(painter, color);
    painter.end();
    return image;
}

QIcon menuBarIcon(const QColor& color) {
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap = QPixmap::fromImage(menuBarIconImage(scale, color));
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString trayIconName() {
    return bundleIdentifier() + QStringLiteral("-symbolic");
}

QString builtIconFolder() {
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons"));
    return folder.exists(QStringLiteral("hicolor/symbolic/apps/") + trayIconName() + QStringLiteral(".svg"))
               ? folder.canonicalPath()
               : QString();
}

QIcon haloIcon(const QByteArray& svg) {
    // The file draws in its placeholder text colour; the halo and the glyph get their own.
    const auto draw = [&svg](const char* colour, int size) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(QByteArray(svg).replace(symbolicPlaceholderColour, colour));
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, size, size));
        return image;
    };
    QIcon icon;
    for (const int size : trayIconSizes) {
        const QImage halo = draw("#000000", size);
        QImage composed(size, size, QImage::Format_ARGB32_Premultiplied);
        composed.fill(Qt::transparent);
        QPainter painter(&composed);
        // A solid dark ring: on a light panel the glyph reads by it, on a dark one by its light core.
        for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1), QPoint(-1, -1),
                                    QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1)})
            painter.drawImage(offset, halo);
        painter.drawImage(0, 0, draw("#f4f4f4", size));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(composed));
    }
    return icon;
}

QIcon trayIcon() {
    QFile svg(QStringLiteral(":/pallimar/icons/tray-symbolic.svg"));
    if (svg.open(QIODevice::ReadOnly))
        return haloIcon(svg.readAll());
    return menuBarIcon(QGuiApplication::palette().color(QPalette::WindowText));
}

QIcon appIcon() {
    const QString name = bundleIdentifier();
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    // Drawn at each size a window manager or a panel asks for, without an icon-engine plugin.
    QSvgRenderer svg(QStringLiteral(":/pallimar/icons/app.svg"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QString desktopFileName() {
    const QString entry = bundleIdentifier() + QStringLiteral(".desktop");
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry).isEmpty() ? programName()
                                                                                         : bundleIdentifier();
}

} // namespace pallimar
