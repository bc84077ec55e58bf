#include "system/LoginItem.h"

#include "core/BundleIdentifier.h"
#include "core/FileSystem.h"
#include "core/SettingsStore.h"
#include "system/InstallLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace pallimar {

namespace {

const QString loginAskedKey = QStringLiteral("loginAsked");

// Reads the [Desktop Entry] group's switches that desktops use to turn an autostart entry off.
bool switchedOffByDesktop(const QByteArray& contents) {
    bool inMainGroup = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || line.startsWith('#') || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

} // namespace

QString launchAgentURL() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/") + bundleIdentifier() +
                                 QStringLiteral(".desktop"));
}

QString desktopExecArgument(const QString& argument) {
    // Two layers, innermost first: the Exec quoting rule (inside double quotes, backslash-escape
    // " ` $ \), the field-code rule (a literal % is %%), then the string-value escapes, which the
    // reader undoes before anything else (\\ for a backslash, \n \t \r for control characters).
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    quoted += u'"';
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

QByteArray autostartEntry(const QString& name, const QString& program) {
    // Autostart entries are only run by graphical sessions, which is where the tray lives.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "NoDisplay=true\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    return text.arg(name, desktopExecArgument(program)).toUtf8();
}

LoginItem::LoginItem(QString entryPath, QString program, bool temporaryLocation)
    : entryPath_(std::move(entryPath))
    , program_(std::move(program))
    , temporaryLocation_(temporaryLocation) {}

LoginItem LoginItem::forThisProgram() {
    return LoginItem(launchAgentURL(), programPath(), runningFromTemporaryLocation());
}

bool LoginItem::launchAtLoginEnabled() const {
    constexpr qint64 largestEntry = 1 << 20;
    const Result<QByteArray> entry = readRegularFile(entryPath_, largestEntry, Links::follow);
    // An entry we cannot read still exists, and existence is what counts.
    if (!entry)
        return entry.error().code != ENOENT;
    return !switchedOffByDesktop(*entry);
}

void LoginItem::setLaunchAtLogin(bool enabled) const {
    if (!enabled) {
        QFile::remove(entryPath_);
        return;
    }
    if (temporaryLocation_ || program_.isEmpty())
        return;
    QDir().mkpath(QFileInfo(entryPath_).absolutePath());
    // An entry kept elsewhere through a link (a dotfiles folder) stays there.
    writeFileThroughLinks(entryPath_, autostartEntry(programName(), program_), 0666);
}

void LoginItem::refresh() const {
    if (launchAtLoginEnabled())
        setLaunchAtLogin(true);
}

void askLaunchAtLoginOnce(SettingsStore& store, const LoginItem& item, const std::function<bool()>& ask,
                          const std::function<void()>& changed) {
    if (store.boolean(loginAskedKey).value_or(false))
        return;
    store.setBoolean(loginAskedKey, true);
    if (item.launchAtLoginEnabled())
        return;
    if (ask()) {
        item.setLaunchAtLogin(true);
        changed();
    }
}

} // namespace pallimar
