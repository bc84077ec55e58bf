#pragma once

#include <QString>

#include <optional>

namespace pallimar {

// The read-only resource folder: <executable dir>/../share/pallimar, the same in the build tree and
// in an installed tree. Tests construct it with a folder of their own.
class Resources {
public:
    explicit Resources(QString root);
    static Resources forExecutable();

    const QString& root() const { return root_; }
    // The path of resource `name`.`extension` in `subfolder` (may be empty), if such a file exists.
    std::optional<QString> file(const QString& name, const QString& extension,
                                const QString& subfolder = {}) const;

private:
    QString root_;
};

} // namespace pallimar
