#pragma once

#include "core/AppError.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace pallimar {

// A file the program generated: "ekran-…" with the extension "png", exactly (case-sensitive). Hidden
// names never match.
bool isGeneratedWallpaperName(QByteArrayView fileName);

// Deletes the generated wallpaper files directly in `folder` other than `keeping`. Deletes nothing at
// all unless every kept file is a non-empty regular file lying directly in `folder`: when in doubt
// about what a screen shows, keep everything. Hidden files, links, folders and foreign names are
// never touched, and neither is anything through a linked folder. An entry that fails is skipped;
// the first such failure is reported once the others are done.
Status pruneGeneratedWallpapers(const QString& folder, const QStringList& keeping);

// Removes "Screen Savers/Orvelle.saver" from `library` if it is the program's own retired bundle
// (its Info.plist names `bundleIdentifier` + ".screensaver"); anything else is left alone.
Status removeRetiredScreenSaver(const QString& library, const QString& bundleIdentifier);

// Removes the retired "screensaver.json" from `folder` if it is a regular file.
Status removeRetiredScreenSaverManifest(const QString& folder);

// Both removals above, failures logged; run once at start-up.
void removeRetiredScreenSaverFiles(const QString& library, const QString& wallpaperFolder);

} // namespace pallimar
