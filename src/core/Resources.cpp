/*
 * Finds files under one root folder, asking the disk on each call and remembering only the root.
 */
#include "core/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pallimar {

Resources::Resources(QString root)
    : root_(std::move(root)) {}

Resources Resources::forExecutable() {
    // applicationDirPath resolves /proc/self/exe, so a symlink in ~/.local/bin still finds the real tree.
    const QDir bin(QCoreApplication::applicationDirPath());
    // cleanPath folds the "..": /opt/p/bin gives /opt/p/share/pallimar.
    return Resources(QDir::cleanPath(bin.filePath(QStringLiteral("../share/pallimar"))));
}

std::optional<QString> Resources::file(const QString& name, const QString& extension,
                                       const QString& subfolder) const {
    QDir dir(root_);
    if (!subfolder.isEmpty() && !dir.cd(subfolder))
        return std::nullopt;
    // With no subfolder, "icon" and "png" lead to icon.png in the root; a folder of that name does
    // not count.
    const QFileInfo info(dir.filePath(name + u'.' + extension));
    if (!info.isFile())
        return std::nullopt;
    return info.absoluteFilePath();
}

} // namespace pallimar
