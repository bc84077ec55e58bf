#pragma once

#include "core/AppError.h"

#include <QStringList>

namespace pallimar {

// Runs a compositor's command-line tool (swaymsg, hyprctl) to its end within `timeoutMs` and gives
// its standard output; a failure names the tool and carries what it said.
Result<QByteArray> runTool(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

} // namespace pallimar
