#include "app/linux/LxqtDesktopPictures.h"

#include "app/linux/DesktopErrors.h"
#include "app/linux/ToolProcess.h"
#include "core/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace pallimar {
namespace {

// The profile LXQt's session starts its desktop with.
const QString profile = QStringLiteral("lxqt");

} // namespace

LxqtDesktopPictures::LxqtDesktopPictures(const ScreenSource& screens, QString compositeFolder,
                                         QString settingsFile, QString program)
    : SpanningDesktopPictures(screens, std::move(compositeFolder))
    , settingsFile_(std::move(settingsFile))
    , program_(std::move(program)) {}

QString LxqtDesktopPictures::sessionSettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("pcmanfm-qt/") + profile + QStringLiteral("/settings.conf"));
}

ShownPicture LxqtDesktopPictures::shownFile(std::optional<Fit>) const {
    // Until the desktop first saves its settings, it shows a default we cannot name.
    if (!QFileInfo::exists(settingsFile_))
        return ShownPicture::unknown();
    // QSettings would wait on a FIFO for good and read a device without end: it gets a regular file only.
    constexpr qint64 largestSettings = 1 << 20;
    if (!readRegularFile(settingsFile_, largestSettings, Links::follow))
        return ShownPicture::unknown();
    // pcmanfm-qt 1.2 writes "none" as the mode whatever it shows, so only the path can be checked.
    QSettings settings(settingsFile_, QSettings::IniFormat);
    const QString wallpaper = settings.value(QStringLiteral("Desktop/Wallpaper")).toString();
    if (wallpaper.isEmpty())
        return ShownPicture::nothing();
    return ShownPicture::of(wallpaper);
}

Status LxqtDesktopPictures::show(const QString& file, Fit) {
    // Arguments, never a shell line: the path reaches pcmanfm-qt as it is. Its command line knows
    // no zoom mode (pcmanfm-qt 1.2 takes "zoom" for a plain colour), so the picture is stretched: a
    // screen's own file has the screen's aspect ratio (unless the screen is smaller than the design
    // size), and the composite has exactly the aspect ratio of all screens together.
    if (const auto ran = runTool(program_, {QStringLiteral("--profile=") + profile,
                                            QStringLiteral("--set-wallpaper=") + file,
                                            QStringLiteral("--wallpaper-mode=stretch")});
        !ran)
        return std::unexpected(ran.error());
    if (shownFile(std::nullopt) != ShownPicture::of(file))
        return std::unexpected(desktopErrors::notKept(QStringLiteral("pcmanfm-qt")));
    return {};
}

} // namespace pallimar
