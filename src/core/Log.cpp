/*
 * Adds the prefix to each message and hands it to one replaceable sink, syslog until another is
 * set.
 */
#include "core/Log.h"

#include <syslog.h>

namespace pallimar {
namespace {

void writeSyslog(const QString& line) {
    static const bool opened = [] {
        openlog("pallimar", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    // The fixed "%s" keeps a percent sign in the message from being read as a format.
    syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
}

LogSink& currentSink() {
    static LogSink sink = writeSyslog;
    return sink;
}

} // namespace

void logLine(const QString& message) {
    currentSink()(QStringLiteral("Pallimar: ") + message);
}

LogSink setLogSink(LogSink sink) {
    LogSink previous = std::move(currentSink());
    // An empty sink brings syslog back.
    currentSink() = sink ? std::move(sink) : LogSink(writeSyslog);
    return previous;
}

} // namespace pallimar
