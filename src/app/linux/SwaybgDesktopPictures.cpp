#include "app/linux/SwaybgDesktopPictures.h"

#include "app/Folders.h"
#include "app/linux/DesktopErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace pallimar {
namespace {

QByteArray readProcFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Field 22 of /proc/PID/stat, counted after the command name, which may itself hold spaces.
QByteArray startTimeOf(qint64 pid) {
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

// swaybg's own arguments: "-o OUTPUT -i FILE -m fill" per output.
QStringList argumentsFor(const QHash<QString, QString>& pictures) {
    QStringList arguments;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        arguments << QStringLiteral("-o") << it.key() << QStringLiteral("-i") << it.value()
                  << QStringLiteral("-m") << QStringLiteral("fill");
    return arguments;
}

QHash<QString, QString> picturesIn(const QByteArray& commandLine) {
    const QList<QByteArray> words = commandLine.split('\0');
    QHash<QString, QString> pictures;
    for (qsizetype i = 0; i + 3 < words.size(); ++i)
        if (words.at(i) == "-o" && words.at(i + 2) == "-i")
            pictures.insert(QString::fromUtf8(words.at(i + 1)), QString::fromUtf8(words.at(i + 3)));
    return pictures;
}

// The process's state letter and the CPU time it has used (user + system, in clock ticks).
std::pair<char, qint64> activityOf(qint64 pid) {
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return {'?', 0};
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    if (fields.size() < 13)
        return {'?', 0};
    return {fields.at(0).at(0), fields.at(11).toLongLong() + fields.at(12).toLongLong()};
}

bool alive(qint64 pid) {
    // Detached children are reaped by init, so a gone process has no /proc entry or is a zombie.
    const QByteArray stat = readProcFile(pid, "stat");
    const qsizetype nameEnd = stat.lastIndexOf(')');
    return nameEnd >= 0 && stat.mid(nameEnd + 2, 1) != "Z";
}

} // namespace

SwaybgDesktopPictures::SwaybgDesktopPictures(QString runtimeFolder, QString swaybg,
                                             std::chrono::milliseconds settle)
    : runtimeFolder_(std::move(runtimeFolder))
    , swaybg_(std::move(swaybg))
    , settle_(settle) {}

// swaybg gives no sign when it has drawn. Loading and scaling the picture keeps it busy (on a
// loaded machine for well over a second); once drawn it sleeps, waiting for the compositor. So it
// counts as showing its picture after `settle` when it has slept without using the processor for a
// few polls in a row, or at the latest after a few seconds. False when it ended.
bool SwaybgDesktopPictures::awaitDrawn(qint64 pid) const {
    using namespace std::chrono_literals;
    constexpr auto poll = 25ms;
    constexpr int quietPolls = 6;
    constexpr auto longest = 5s;
    int quiet = 0;
    std::pair<char, qint64> last = activityOf(pid);
    for (auto waited = 0ms; waited < longest; waited += poll) {
        QThread::msleep(poll.count());
        if (!alive(pid))
            return false;
        const auto now = activityOf(pid);
        quiet = now.first == 'S' && now.second == last.second ? quiet + 1 : 0;
        last = now;
        if (waited >= settle_ && quiet >= quietPolls)
            return true;
    }
    return alive(pid);
}

QString SwaybgDesktopPictures::pidFile() const {
    return QDir(runtimeFolder_).filePath(QStringLiteral("swaybg.pid"));
}

std::optional<SwaybgDesktopPictures::Child> SwaybgDesktopPictures::runningChild() const {
    constexpr qint64 largestRecord = 64; // a PID and a start time
    const Result<QByteArray> record = readRegularFile(pidFile(), largestRecord, Links::refuse);
    if (!record)
        return std::nullopt;
    const QList<QByteArray> fields = record->trimmed().split(' ');
    bool ok = false;
    const Child child{fields.value(0).toLongLong(&ok), fields.value(1)};
    if (!ok || child.pid <= 0 || child.startTime.isEmpty() || !alive(child.pid) ||
        startTimeOf(child.pid) != child.startTime ||
        readProcFile(child.pid, "comm").trimmed() != QFileInfo(swaybg_).fileName().toUtf8().left(15))
        return std::nullopt;
    return child;
}

QHash<QString, QString> SwaybgDesktopPictures::shown() const {
    const auto child = runningChild();
    return child ? picturesIn(readProcFile(child->pid, "cmdline")) : QHash<QString, QString>();
}

ShownPicture SwaybgDesktopPictures::shownPicture(const Screen& screen) const {
    if (!screen.displayNumber)
        return ShownPicture::unknown();
    const QHash<QString, QString> pictures = shown();
    if (!pictures.contains(*screen.displayNumber))
        return ShownPicture::nothing();
    return ShownPicture::of(pictures.value(*screen.displayNumber));
}

Status SwaybgDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    if (!screen.displayNumber || screen.displayNumber->isEmpty())
        return std::unexpected(desktopErrors::unnamedMonitor());
    const QString program =
        QFileInfo(swaybg_).isAbsolute() ? swaybg_ : QStandardPaths::findExecutable(swaybg_);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return std::unexpected(
            platformError(QStringLiteral("Nie znaleziono programu swaybg, który pokazuje "
                                         "tapetę w tej sesji Wayland. Zainstaluj pakiet swaybg.")));

    // The runtime folder and the record in it are ours alone: neither is changed through a link.
    if (Status folder = ensurePrivateFolder(runtimeFolder_); !folder)
        return std::unexpected(folder.error());
    const std::optional<Child> previous = runningChild();
    QHash<QString, QString> pictures =
        previous ? picturesIn(readProcFile(previous->pid, "cmdline")) : QHash<QString, QString>();
    pictures.insert(*screen.displayNumber, file);

    QProcess starter;
    starter.setProgram(program);
    starter.setArguments(argumentsFor(pictures));
    starter.setWorkingDirectory(QDir::rootPath());
    qint64 pid = 0;
    if (!starter.startDetached(&pid) || pid <= 0)
        return std::unexpected(platformError(QStringLiteral("Nie udało się uruchomić programu %1 (%2)."),
                                             {program, starter.errorString()}));
    const QByteArray startTime = startTimeOf(pid);
    if (!awaitDrawn(pid))
        return std::unexpected(
            platformError(QStringLiteral("Program swaybg zakończył działanie zaraz po "
                                         "uruchomieniu. Czy kompozytor obsługuje protokół layer-shell?")));

    if (Status recorded = writePrivateFile(pidFile(), QByteArray::number(pid) + ' ' + startTime + '\n');
        !recorded) {
        ::kill(pid_t(pid), SIGTERM);
        return std::unexpected(platformError(
            QStringLiteral("Nie udało się zapisać procesu swaybg w folderze %1."), {runtimeFolder_}));
    }
    if (previous)
        ::kill(pid_t(previous->pid), SIGTERM);
    return {};
}

} // namespace pallimar
