#pragma once

#include "core/AppError.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace pallimar {

// The platform's text for errno `error`, for error descriptions ("No space left on device").
QString systemErrorText(int error);

// A platform failure of code `error` told by `sentence` (an interface text), whose "%1" is `path` and
// "%2" the system's reason.
std::unexpected<AppError> systemFailure(const QString& sentence, const QString& path, int error);

// The content of the regular file at `path` (links followed), if it holds at most `maxBytes`. Never
// blocks and never reads from a device: a FIFO, a device or a folder fails like an unreadable file.
// Fails with code ENOENT when nothing is there.
Result<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

// Creates `folder` and its missing parents with mode 0700; existing ones are left as they are.
Status makeFolders(const QString& folder);

// Renames `from` to `to` only while nothing, not even a dangling link, is named `to` (code EEXIST
// otherwise). Never copies.
Status renameWithoutReplacing(const QString& from, const QString& to);

// Writes `data` into a new file beside `path` and renames it over `path`, so a reader sees the old
// file or the whole new one, and a link named `path` is replaced, never written through. The file is
// created with `mode`, less the umask.
Status writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode);

// Writes `data` into the existing file `path` (links followed), truncating it first: for devices and
// pipes, and for files in a folder that takes no new names.
Status writeFileInPlace(const QString& path, const QByteArray& data);

} // namespace pallimar
