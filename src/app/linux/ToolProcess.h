#pragma once

#include "core/AppError.h"

#include <QStringList>

namespace pallimar {

// Runs a compositor's command-line tool (swaymsg, hyprctl) to its end within `timeoutMs` and gives
// its standard output; a failure carries what the tool said, prefixed with `facility`.
Result<QByteArray> runTool(const QString& facility, const QString& program, const QStringList& arguments,
                           int timeoutMs = 10000);

} // namespace pallimar
