#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pallimar::fakes {

// What a file holds, empty when it cannot be read.
inline QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file holding `bytes`, made or replaced; whether that worked.
inline bool put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace pallimar::fakes
