/*
 * Lets each screen have its own picture on a desktop that holds a single one, and translates back
 * when a screen's picture is read. Both setters end in place(), which records the file, then shows
 * it zoomed on a lone monitor or has writeComposite() paint all screens into one image. The
 * subclass's showStyled() hands the result to the desktop, and only then do the remembered
 * composite and its sources change. shownPicture() compares what shownFile() reports with that
 * state.
 */
#include "app/linux/SpanningDesktopPictures.h"

#include "app/Folders.h"
#include "render/PngEncoder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace pallimar {
namespace {

// Writing and clean-up share this prefix: it limits deletion to composites, so other files in the
// folder stay.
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
        if (!source)
            return ShownPicture::nothing();
        // The desktop names the dark composite here, so it is swapped for this screen's own dark
        // file. One equal to the light file is reported as empty, meaning no separate dark
        // picture.
        QString dark = shown.dark;
        if (!dark.isEmpty() && dark == darkComposite_)
            dark = compositeDarkSources_.find(screen).value_or(QString());
        return ShownPicture::of(*source, shownFile(Fit::Span).asSet, dark == *source ? QString() : dark);
    }
    if (own_.hasFile(shown.file))
        return ShownPicture::of(shown.file, shownFile(Fit::Zoom).asSet, shown.dark);
    return shown;
}

Status SpanningDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    return place(screen, file, QString());
}

Status SpanningDesktopPictures::setStyledPicture(const Screen& screen, const QString& file,
                                                 const QString& dark) {
    return place(screen, file, switchesWithStyle() ? dark : QString());
}

Status SpanningDesktopPictures::place(const Screen& screen, const QString& file, const QString& dark) {
    own_.set(screen, file);
    // Without a dark file the light one stands in, so this screen is still filled in a dark
    // composite that another screen's pair calls for.
    ownDark_.set(screen, dark.isEmpty() ? file : dark);

    const QList<Screen> screens = screens_.screens();
    if (screens.size() <= 1) {
        if (auto shown = showStyled(file, dark, Fit::Zoom); !shown)
            return shown;
        composite_.clear();
        darkComposite_.clear();
        compositeSources_.clear();
        compositeDarkSources_.clear();
        removeCompositesOtherThan({});
        return {};
    }

    // A screen without a picture of ours keeps showing what the desktop showed before.
    if (const ShownPicture shown = shownFile(std::nullopt);
        shown.kind == ShownPicture::Kind::file && shown.file != composite_)
        background_ = shown.file;
    ScreenFiles sources;
    ScreenFiles darkSources;
    // One differing screen is enough: with a.png/a-dark.png on one and b.png on the other, the
    // light composite holds a and b, the dark one a-dark and b.
    bool pair = false;
    for (const Screen& current : screens)
        if (const auto own = own_.find(current)) {
            const QString ownDark = ownDark_.find(current).value_or(*own);
            sources.set(current, *own);
            darkSources.set(current, ownDark);
            pair = pair || ownDark != *own;
        } else if (background_) {
            sources.set(current, *background_);
            darkSources.set(current, *background_);
        }

    const auto composite = writeComposite(screens, sources.of(screens));
    if (!composite)
        return std::unexpected(composite.error());
    QString darkComposite;
    if (pair) {
        const auto written = writeComposite(screens, darkSources.of(screens));
        if (!written)
            return std::unexpected(written.error());
        darkComposite = *written;
    }
    if (auto shown = showStyled(*composite, darkComposite, Fit::Span); !shown)
        return shown;
    // Reached only once the desktop has accepted the new picture. After an earlier failure the old
    // composite, perhaps still shown, keeps its file and its record.
    composite_ = *composite;
    darkComposite_ = darkComposite;
    compositeSources_ = sources;
    compositeDarkSources_ = darkSources;
    removeCompositesOtherThan({composite_, darkComposite_});
    return {};
}

Result<QString> SpanningDesktopPictures::writeComposite(const QList<Screen>& screens,
                                                        const QList<ScreenPicture>& pictures) {
    const QRectF bounds = boundingFrame(screens);
    const QSize size = compositeSize(bounds.size().toSize(), largestScale(screens));
    // The ratio comes from the size obtained, since the limits may have shrunk it: bounds of
    // 7680×2160 at scale 2 would need 15360×4320, about 66 million pixels against a limit of 33.5
    // million. Using 2 here would push areas past the image's edge.
    const QImage image = composeScreens(size, bounds.topLeft(), size.width() / bounds.width(), pictures);

    const auto encoded = encodePng(image);
    if (!encoded)
        return std::unexpected(encoded.error());
    const QByteArray& png = *encoded;
    // The composite shows the same private event titles as the screens' own files.
    if (Status folder = ensurePrivateFolder(compositeFolder_); !folder)
        return std::unexpected(folder.error());
    // Named by content: an unchanged composite finds its file already there, a changed one gets a
    // new path.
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

void SpanningDesktopPictures::removeCompositesOtherThan(const QStringList& keep) const {
    const QDir folder(compositeFolder_);
    for (const QFileInfo& entry :
         folder.entryInfoList({compositePrefix + QStringLiteral("*.png")}, QDir::Files))
        if (!keep.contains(entry.filePath()) && !entry.isSymLink())
            QFile::remove(entry.filePath());
}

} // namespace pallimar
