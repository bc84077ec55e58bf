#pragma once

#include "core/Log.h"

#include <QStringList>

namespace pallimar::fakes {

// Collects log lines for the lifetime of the object instead of sending them to syslog.
class LogCapture {
public:
    LogCapture()
        : previous_(setLogSink([this](const QString& line) { lines.append(line); })) {}
    ~LogCapture() { setLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines;

private:
    LogSink previous_;
};

} // namespace pallimar::fakes
