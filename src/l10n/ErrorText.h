#pragma once

#include "core/AppError.h"

namespace pallimar {

// What `error` tells the user in `language`: its sentence from the string table with its details in
// place of "%1", "%2"…; a text that is no key (a system's own message) as it is. An error without a
// sentence names its domain and code, so no message is ever empty.
QString describe(const AppError& error, const QString& language);

// The same in English, for the log.
QString logText(const AppError& error);

} // namespace pallimar
