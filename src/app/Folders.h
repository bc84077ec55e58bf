#pragma once

#include "core/AppError.h"
#include "core/FileSystem.h"

#include <QByteArray>
#include <QString>

namespace pallimar {

// The per-user data folder ($XDG_DATA_HOME, else ~/.local/share): where retired files of older
// versions were kept.
QString libraryFolder();

// The wallpaper folder, libraryFolder()/Orvelle. Its files can show private event titles, so it is
// kept to the user alone (see ensurePrivateFolder).
QString wallpaperFolder();

// Creates `folder` with its parents; the folder itself ends up with mode 0700, even when it already
// existed with a wider one. A symbolic link there is refused: its target is not ours to change.
Status ensurePrivateFolder(const QString& folder);

// Writes `data` to `path` atomically (a reader sees the old file or the whole new one), mode 0600. A
// link named `path` is replaced, never written through.
Status writePrivateFile(const QString& path, const QByteArray& data);

} // namespace pallimar
