#pragma once

#include "core/AppError.h"

// The failures several desktop backends share, worded once for the user.
namespace pallimar::desktopErrors {

// `facility` (a desktop service or tool) refused the picture; `message` is its own reason.
inline AppError refused(const QString& facility, const QString& message) {
    return platformError(QStringLiteral("Pulpit nie przyjął tapety (%1)."),
                         {facility + QStringLiteral(": ") + message});
}

// `facility` took the picture but reads back another one.
inline AppError notKept(const QString& facility) {
    return platformError(QStringLiteral("Pulpit nie zachował tapety (%1)."), {facility});
}

// The screen has no output name, or one the desktop's files or commands cannot carry.
inline AppError unnamedMonitor() {
    return platformError(
        QStringLiteral("Monitor nie ma nazwy, której pulpit potrzebuje do ustawienia tapety."));
}

// The picture's path holds characters `facility` would misread.
inline AppError unacceptedPath(const QString& facility, const QString& path) {
    return platformError(QStringLiteral("Ścieżka tapety (%2) zawiera znaki, których %1 nie przyjmuje."),
                         {facility, path});
}

} // namespace pallimar::desktopErrors
