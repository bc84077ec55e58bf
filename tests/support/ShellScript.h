#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pallimar::fakes {

// Writes an executable shell script with `body` at `path`, for tests that stand in for a desktop's
// tools; returns `path`, or nothing when it could not be written.
inline QString writeScript(const QString& path, const QByteArray& body) {
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\n" + body);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace pallimar::fakes
