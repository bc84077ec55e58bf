#include "app/Screen.h"

#include <QCryptographicHash>
#include <QLocale>

#include <cmath>

namespace pallimar {
namespace {

QString decimal(qreal value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// QImage refuses larger sides; a monitor claiming more is misreporting.
constexpr double maximumSide = 32767;

} // namespace

QString screenID(const Screen& screen) {
    if (screen.displayNumber)
        return *screen.displayNumber;
    const QRectF& f = screen.frame;
    return screen.name + QStringLiteral("-(%1, %2, %3, %4)")
                             .arg(decimal(f.x()), decimal(f.y()), decimal(f.width()), decimal(f.height()));
}

std::optional<QSize> wallpaperPixelSize(const Screen& screen) {
    double frameWidth = screen.frame.width();
    double frameHeight = screen.frame.height();
    double scale = screen.scale;
    if (screen.pixels && !screen.pixels->isEmpty()) {
        frameWidth = screen.pixels->width();
        frameHeight = screen.pixels->height();
        scale = 1;
    }
    if (!(frameWidth > 0) || !(frameHeight > 0) || !(scale > 0) || !std::isfinite(frameWidth) ||
        !std::isfinite(frameHeight) || !std::isfinite(scale))
        return std::nullopt;
    const double scaledWidth = std::trunc(frameWidth * scale);
    if (!(scaledWidth <= maximumSide))
        return std::nullopt;
    const double width = std::max(scaledWidth, 1600.0);
    const double height = std::max(std::trunc(width * frameHeight / frameWidth), 1000.0);
    if (!(height <= maximumSide))
        return std::nullopt;
    return QSize(int(width), int(height));
}

QString fileNamePart(const QString& screenID) {
    // Letters, digits, "-" and "_" pass; every other UTF-8 byte becomes "%XX". No "/" or "." can
    // survive, and the mapping is one-to-one.
    const QByteArray encoded = screenID.toUtf8().toPercentEncoding(QByteArray(), QByteArray("._~"));
    QString part = QString::fromLatin1(encoded);
    // A file name has at most 255 bytes; a long name keeps a prefix and a digest of the whole id.
    constexpr qsizetype longest = 96;
    if (part.size() > longest) {
        const QByteArray digest = QCryptographicHash::hash(screenID.toUtf8(), QCryptographicHash::Sha256);
        part = part.left(64) + u'~' + QString::fromLatin1(digest.toHex().left(16));
    }
    return part;
}

QString wallpaperFileName(const QString& screenID, const QByteArray& png) {
    const QByteArray digest = QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("ekran-") + fileNamePart(screenID) + u'-' + QString::fromLatin1(digest) +
           QStringLiteral(".png");
}

} // namespace pallimar
