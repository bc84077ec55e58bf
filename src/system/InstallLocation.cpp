#include "system/InstallLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pallimar {

namespace {

// Mount points escape space, tab, line feed and backslash as three octal digits.
QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype j) { return field[j] >= '0' && field[j] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out.append(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return QFile::decodeName(out);
}

bool isUnder(const QString& path, const QString& folder) {
    if (folder == u'/')
        return path.startsWith(u'/');
    return path == folder || path.startsWith(folder + u'/');
}

// The mount that holds `path`: the longest mount point containing it (later lines win on equal
// points, as a later mount hides an earlier one).
const Mount* holdingMount(const QString& path, const std::vector<Mount>& mounts) {
    const Mount* best = nullptr;
    for (const Mount& mount : mounts) {
        if (isUnder(path, mount.point) && (!best || mount.point.size() >= best->point.size()))
            best = &mount;
    }
    return best;
}

} // namespace

std::vector<Mount> parseMounts(const QByteArray& table) {
    std::vector<Mount> mounts;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4)
            continue;
        const QList<QByteArray> options = fields[3].split(',');
        mounts.push_back({unescapeMountField(fields[1]), options.contains("ro")});
    }
    return mounts;
}

QString programPath(const QString& executable, const QProcessEnvironment& environment) {
    // The AppImage runtime sets APPIMAGE and APPDIR for the program it mounted. A program started
    // from a shell that merely inherited them runs outside APPDIR and is not inside that image.
    const QString image = environment.value(QStringLiteral("APPIMAGE"));
    const QString mount = QDir::cleanPath(environment.value(QStringLiteral("APPDIR")));
    if (QDir::isAbsolutePath(image) && QDir::isAbsolutePath(mount) &&
        isUnder(QDir::cleanPath(executable), mount))
        return QDir::cleanPath(image);
    return executable;
}

QString programPath() {
    return programPath(QCoreApplication::applicationFilePath(), QProcessEnvironment::systemEnvironment());
}

bool runningFromTemporaryLocation(const QString& program, const std::vector<Mount>& mounts) {
    const QString path = QDir::cleanPath(program);
    if (path.contains(QLatin1String("/AppTranslocation/")) || isUnder(path, QStringLiteral("/tmp")))
        return true;
    for (const char* removable : {"/Volumes", "/media", "/run/media", "/mnt"}) {
        if (isUnder(path, QLatin1String(removable))) {
            const Mount* mount = holdingMount(path, mounts);
            // A mount we cannot find counts as writable.
            return mount && mount->readOnly;
        }
    }
    return false;
}

bool runningFromTemporaryLocation() {
    const QString program = programPath();
    const QString canonical = QFileInfo(program).canonicalFilePath();
    QFile table(QStringLiteral("/proc/self/mounts"));
    const QByteArray mounts = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    return runningFromTemporaryLocation(canonical.isEmpty() ? program : canonical, parseMounts(mounts));
}

} // namespace pallimar
