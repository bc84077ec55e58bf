#pragma once

#include "app/Renderer.h"

#include <QCryptographicHash>

#include <functional>

namespace pallimar::fakes {

// A renderer that draws nothing: its "PNG" is a short text made of everything the picture depends
// on, so equal requests give equal bytes and any change gives other bytes. It can be told to fail.
class FakeRenderer final : public Renderer {
public:
    Result<QByteArray> renderPng(const WallpaperRequest& r) override {
        requests.append(r);
        if (failWhen)
            if (auto error = failWhen(r))
                return std::unexpected(*error);
        QByteArray events;
        for (const AgendaEvent& e : r.events)
            events += e.key.toUtf8() + e.title.toUtf8() + QByteArray::number(e.start.toMSecsSinceEpoch());
        const QStringList parts{
            r.date.toTimeZone(r.timeZone).date().toString(Qt::ISODate),
            QString::number(r.width),
            QString::number(r.height),
            r.gradient ? QStringLiteral("gradient") : QStringLiteral("flat"),
            r.palette,
            rawValue(r.appearance),
            r.grainEnabled ? QStringLiteral("grain") : QStringLiteral("smooth"),
            rawValue(r.highlight),
            r.customText,
            r.language,
            rawValue(r.fourthContent),
            QString::fromLatin1(QCryptographicHash::hash(events, QCryptographicHash::Sha256).toHex())};
        return parts.join(u' ').toUtf8();
    }

    // Renders of screens `width` pixels wide so far.
    qsizetype rendersOfWidth(int width) const {
        return std::count_if(requests.begin(), requests.end(),
                             [&](const WallpaperRequest& r) { return r.width == width; });
    }

    QList<WallpaperRequest> requests;
    std::function<std::optional<AppError>(const WallpaperRequest&)> failWhen;
};

} // namespace pallimar::fakes
