#include "calendar/SystemClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>

namespace pallimar {

namespace {

// The zone a file of the zone folder holds, named by its path there; a link such as /etc/localtime
// names the file it leads to.
QTimeZone zoneOfFile(const QString& path) {
    static const QString zoneFolder = QStringLiteral("/usr/share/zoneinfo/");
    for (const QString& file : {QDir::cleanPath(path), QFileInfo(path).canonicalFilePath()}) {
        if (!file.startsWith(zoneFolder))
            continue;
        if (QTimeZone zone(QFile::encodeName(file.mid(zoneFolder.size()))); zone.isValid())
            return zone;
    }
    return {};
}

// The zone TZ names the way Qt reads it, where Qt can; an invalid zone where it cannot.
QTimeZone zoneNamedByEnvironment() {
    if (!qEnvironmentVariableIsSet("TZ"))
        return QTimeZone::systemTimeZone();
    QByteArray name = qgetenv("TZ");
    // The colon only says "implementation-defined": the C library reads what follows as without it.
    if (name.startsWith(':'))
        name.remove(0, 1);
    // An empty TZ is UTC to the C library, where Qt would read /etc/localtime.
    if (name.isEmpty())
        return QTimeZone::utc();
    if (name.startsWith('/'))
        return zoneOfFile(QFile::decodeName(name));
    return QTimeZone(name);
}

} // namespace

QTimeZone systemTimeZone() {
    // tzset, unlike localtime_r, reads TZ again when it has changed.
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    const int offset = ::localtime_r(&now, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
    // Qt's zone knows the rules of other days too; it is taken where it says what the C library says.
    const QTimeZone named = zoneNamedByEnvironment();
    if (named.isValid() && named.offsetFromUtc(QDateTime::fromSecsSinceEpoch(now)) == offset)
        return named;
    const QTimeZone fixed(offset);
    return offset != 0 && fixed.isValid() ? fixed : QTimeZone::utc();
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

} // namespace pallimar
