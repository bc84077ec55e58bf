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

// Whether a symbolic link at a path's last step is followed. The user's own files may be links into a
// folder kept elsewhere, and are read and written through them; a link among the files and folders only
// this program makes is not its own and is never followed (code ELOOP).
enum class Links { follow, refuse };

// The content of the regular file at `path`, if it holds at most `maxBytes`. Never blocks and never
// reads from a device: a FIFO, a device or a folder fails like an unreadable file. Fails with code
// ENOENT when nothing is there.
Result<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, Links links);

// Creates `folder` and its missing parents with mode 0700; existing ones are left as they are.
Status makeFolders(const QString& folder);

// Renames `from` to `to` only while nothing, not even a dangling link, is named `to` (code EEXIST
// otherwise). Never copies.
Status renameWithoutReplacing(const QString& from, const QString& to);

// Writes `data` into a new file beside `path` and renames it over `path`, so a reader sees the old
// file or the whole new one, and a link named `path` is replaced, never written through. The file is
// created with `mode`, less the umask.
Status writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode);

// As writeFileAtomically, into the regular file that `path` names through its links, so a user's file
// kept elsewhere stays there and the link stays a link. Anything but a regular file there is refused.
// A new file gets `mode` less the umask; an existing one keeps its mode, less the bits `mode` lacks.
Status writeFileThroughLinks(const QString& path, const QByteArray& data, mode_t mode);

// Writes `data` over the content of the existing file `path` (links followed), which stays the same
// file: its other names, owner and mode are kept. For devices and pipes, and for files that cannot be
// replaced. A regular file first gets room for all of `data`, so a full disk leaves its old content
// whole; where the file system cannot reserve room, the write is refused.
Status writeFileInPlace(const QString& path, const QByteArray& data);

// Writes all of `data` to the open descriptor `fd` (standard output); `name` names it in the error.
Status writeToDescriptor(int fd, const QByteArray& data, const QString& name);

} // namespace pallimar
