/*
 * Redirects four environment variables into the temporary folder and puts the earlier values back
 * on destruction. The constructor saves all of them before it changes the first, and the path
 * methods derive from the same folder, so they agree with the environment.
 */
#include "support/TempHome.h"

#include <QDir>

namespace pallimar::fakes {

namespace {
const char* const variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
}

TempHome::TempHome() {
    for (const char* name : variables) {
        // An unset variable is kept as nullopt, distinct from one set to an empty value, so the
        // destructor knows whether to unset or to write.
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    const QDir root(dir_.path());
    qputenv("HOME", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CACHE_HOME", root.filePath(QStringLiteral(".cache")).toUtf8());
}

TempHome::~TempHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString TempHome::configHome() const {
    return QDir(dir_.path()).filePath(QStringLiteral(".config"));
}

QString TempHome::dataHome() const {
    return QDir(dir_.path()).filePath(QStringLiteral(".local/share"));
}

} // namespace pallimar::fakes
