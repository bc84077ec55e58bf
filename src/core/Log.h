#pragma once

#include <QString>

#include <functional>

namespace pallimar {

// Writes one line to the system log. Every line begins with "Pallimar: ", which is added here.
// Never pass a token, a secret or an event title.
void logLine(const QString& message);

// Where log lines go; the default is syslog(3). Tests capture lines with LogCapture.
using LogSink = std::function<void(const QString& line)>;
LogSink setLogSink(LogSink sink);

} // namespace pallimar
