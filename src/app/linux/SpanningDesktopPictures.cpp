/*
 * Gives each screen its own picture on a desktop that holds just one file for all of them. With a
 * single screen the file is shown directly; with more, setPicture paints the screens' files into
 * one composite and has that spanned. Subclasses supply show and shownFile, which change and read
 * the desktop's setting. shownPicture goes the other way: it maps a composite back to the file a
 * screen's part was made from, using the sources recorded when it was set.
 */
#include "app/linux/SpanningDesktopPictures.h"

#include "app/Folders.h"
#include "render/PngEncoder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace pallimar {
namespace {

// Both the naming and the cleanup use this prefix, so other files in the folder are left alone.
const QString compositePrefix = QStringLiteral("spanned-");

} // namespace

SpanningDesktopPictures::SpanningDesktopPictures(const ScreenSource& screens, QString compositeFolder)
    : screens_(screens)
    , compositeFolder_(std::move(compositeFolder)) {}

ShownPicture SpanningDesktopPictures::shownPicture(const Screen& screen) const {
    const ShownPicture shown = shownFile(std::nullopt);
    if (shown.kind != ShownPicture::Kind::file)
        return shown;
    // A picture of ours counts as set only while shown the way it was set; anyone else's as it is.
    if (!composite_.isEmpty() && shown.file == composite_) {
        const auto source = compositeSources_.find(screen);
        return source ? ShownPicture::of(*source, shownFile(Fit::Span).asSet) : ShownPicture::nothing();
    }
    if (own_.hasFile(shown.file))
        return ShownPicture::of(shown.file, shownFile(Fit::Zoom).asSet);
    return shown;
}

Status SpanningDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    // Stored before anything can fail, so a later call for another screen still includes this
    // file.
    own_.set(screen, file);

    const QList<Screen> screens = screens_.screens();
    if (screens.size() <= 1) {
        if (auto shown = show(file, Fit::Zoom); !shown)
            return shown;
        // The old composites may go only once show has succeeded, as the desktop could be
        // displaying one until then.
        composite_.clear();
        compositeSources_.clear();
        removeCompositesOtherThan(QString());
        return {};
    }

    // A screen without a picture of ours keeps showing what the desktop showed before.
    if (const ShownPicture shown = shownFile(std::nullopt);
        shown.kind == ShownPicture::Kind::file && shown.file != composite_)
        background_ = shown.file;
    ScreenFiles sources;
    // A screen with neither an own file nor a background is left out of the sources, and its area
    // stays black.
    for (const Screen& current : screens)
        if (const auto own = own_.find(current))
            sources.set(current, *own);
        else if (background_)
            sources.set(current, *background_);

    const auto composite = writeComposite(screens, sources.of(screens));
    if (!composite)
        return std::unexpected(composite.error());
    if (auto shown = show(*composite, Fit::Span); !shown)
        return shown;
    // State and cleanup follow the successful show: after a failure, composite_ still names the
    // previous composite and its file still exists.
    composite_ = *composite;
    compositeSources_ = sources;
    removeCompositesOtherThan(composite_);
    return {};
}

Result<QString> SpanningDesktopPictures::writeComposite(const QList<Screen>& screens,
                                                        const QList<ScreenPicture>& pictures) {
    const QRectF bounds = boundingFrame(screens);
    const QSize size = compositeSize(bounds.size().toSize(), largestScale(screens));
    // The ratio is recomputed from the final width, since compositeSize may have gone below the
    // largest scale to meet its limits or keep the aspect ratio.
    const QImage image = composeScreens(size, bounds.topLeft(), size.width() / bounds.width(), pictures);

    const auto encoded = encodePng(image);
    if (!encoded)
        return std::unexpected(encoded.error());
    const QByteArray& png = *encoded;
    // The composite shows the same private event titles as the screens' own files.
    if (Status folder = ensurePrivateFolder(compositeFolder_); !folder)
        return std::unexpected(folder.error());
    // The name is a hash of the contents: the same image gives the same path and is not written
    // again, while a changed one gets a new path.
    const QString path =
        QDir(compositeFolder_)
            .filePath(compositePrefix +
                      QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()) +
                      QStringLiteral(".png"));
    if (QFile::exists(path))
        return path;
    if (Status written = writePrivateFile(path, png); !written)
        return std::unexpected(written.error());
    return path;
}

// An empty `keep` matches no path, so every composite goes. Otherwise `keep` must be spelled as
// this folder's filePath spells it, which holds for paths from writeComposite. Symbolic links are
// left in place.
void SpanningDesktopPictures::removeCompositesOtherThan(const QString& keep) const {
    const QDir folder(compositeFolder_);
    for (const QFileInfo& entry :
         folder.entryInfoList({compositePrefix + QStringLiteral("*.png")}, QDir::Files))
        if (entry.filePath() != keep && !entry.isSymLink())
            QFile::remove(entry.filePath());
}

} // namespace pallimar
