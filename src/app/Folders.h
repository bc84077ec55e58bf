#pragma once

#include "core/AppError.h"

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
// existed with a wider one.
Status ensurePrivateFolder(const QString& folder);

// Writes `data` to `path` atomically (a reader sees the old file or the whole new one), mode 0600.
Status writePrivateFile(const QString& path, const QByteArray& data);

// The platform's text for errno `error`, for error descriptions.
QString systemErrorText(int error);

} // namespace pallimar
