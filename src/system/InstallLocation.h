#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <vector>

namespace pallimar {

// One line of the mount table.
struct Mount {
    QString point;
    bool readOnly = false;
};

// Parses /proc/self/mounts (fstab syntax, octal escapes such as \040 in mount points).
std::vector<Mount> parseMounts(const QByteArray& table);

// The file that should be started again: inside an AppImage the AppImage file itself (its mount
// under /tmp disappears when the program ends), otherwise the running executable.
QString programPath(const QString& executable, const QProcessEnvironment& environment);
QString programPath();

// True when the program runs from a place it cannot be started from later: a translocated copy, a
// read-only volume under /Volumes, /media, /run/media or /mnt, or anything under /tmp.
bool runningFromTemporaryLocation(const QString& program, const std::vector<Mount>& mounts);
bool runningFromTemporaryLocation();

} // namespace pallimar
