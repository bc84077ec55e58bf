/*
 * Sets the picture of one output through hyprpaper if it answers, and through our own swaybg if
 * not. Each set begins with a preload request, whose answer serves twice: no answer means falling
 * back to swaybg, and the text tells which dialect to speak next. `set_` remembers what hyprpaper
 * accepted in this run; it is what `shownPicture` reports first and what decides whether an old
 * file may be unloaded.
 */
#include "app/linux/HyprlandDesktopPictures.h"

#include "app/linux/DesktopErrors.h"
#include "app/linux/ToolProcess.h"

namespace pallimar {
namespace {

// hyprpaper's answer to a request it refused, or that it gave none.
AppError hyprpaperError(const std::optional<QString>& answer) {
    const QString hyprpaper = QStringLiteral("hyprpaper");
    if (!answer)
        return platformError(QStringLiteral("%1 nie odpowiada."), {hyprpaper});
    // The answer is whatever text the tool printed, so it is cut to 200 characters for the
    // message.
    return desktopErrors::refused(hyprpaper, answer->left(200));
}

bool isOk(const std::optional<QString>& answer) {
    return answer && *answer == QLatin1String("ok");
}

} // namespace

HyprlandDesktopPictures::HyprlandDesktopPictures(std::unique_ptr<SwaybgDesktopPictures> swaybg,
                                                 QString hyprctl)
    : swaybg_(std::move(swaybg))
    , hyprctl_(std::move(hyprctl)) {}

ShownPicture HyprlandDesktopPictures::shownPicture(const Screen& screen) const {
    if (screen.displayNumber && set_.contains(*screen.displayNumber))
        return ShownPicture::of(set_.value(*screen.displayNumber));
    // Our own swaybg tells what it draws; hyprpaper is not asked what it showed before this run.
    const ShownPicture drawn = swaybg_->shownPicture(screen);
    // Anything but a file from swaybg becomes unknown, since hyprpaper may be showing a picture
    // set before this run.
    return drawn.kind == ShownPicture::Kind::file ? drawn : ShownPicture::unknown();
}

// A tool that fails to run and one that cannot reach hyprpaper both give nothing, so `setPicture`
// treats them alike; a refusal comes back as text.
std::optional<QString> HyprlandDesktopPictures::ask(const QStringList& request) const {
    const auto answer = runTool(hyprctl_, QStringList{QStringLiteral("hyprpaper")} + request);
    if (!answer)
        return std::nullopt;
    const QString text = QString::fromUtf8(*answer).trimmed();
    // hyprctl prints this, and still exits with 0, when hyprpaper's socket is not there.
    if (text.contains(QLatin1String("Couldn't connect"), Qt::CaseInsensitive))
        return std::nullopt;
    return text;
}

Status HyprlandDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    // hyprpaper splits its argument at commas.
    if (!screen.displayNumber || screen.displayNumber->isEmpty() || screen.displayNumber->contains(u','))
        return std::unexpected(desktopErrors::unnamedMonitor());
    if (file.contains(u','))
        return std::unexpected(desktopErrors::unacceptedPath(QStringLiteral("hyprpaper"), file));
    const QString& output = *screen.displayNumber;
    const std::optional<QString> preloaded = ask({QStringLiteral("preload"), file});
    if (!preloaded) {
        // hyprpaper is gone, so its remembered picture must go too, or `shownPicture` would report
        // it instead of what swaybg draws.
        set_.remove(output);
        return swaybg_->setPicture(screen, file);
    }
    return setWithHyprpaper(output, file, *preloaded);
}

Status HyprlandDesktopPictures::setWithHyprpaper(const QString& output, const QString& file,
                                                 const QString& preloaded) {
    // Read before the insert below overwrites it; empty when this output has had no picture
    // through hyprpaper.
    const QString previous = set_.value(output);
    if (preloaded == QLatin1String("ok")) {
        const auto shown = ask({QStringLiteral("wallpaper"), output + u',' + file});
        if (!isOk(shown)) {
            // Frees the file just preloaded, unless `set_` says an output still shows it.
            unloadUnused(file);
            return std::unexpected(hyprpaperError(shown));
        }
    } else {
        // 0.8 knows no preloading: it loads what `wallpaper` names and frees what it no longer shows.
        const auto shown =
            ask({QStringLiteral("wallpaper"), output + u',' + file + QStringLiteral(",cover")});
        // If this request got no answer, the reply to the preload is the reason reported.
        if (!isOk(shown))
            return std::unexpected(hyprpaperError(shown.value_or(preloaded)));
    }
    set_.insert(output, file);
    // Runs after the insert, so the output no longer counts as a user of its old file. If DP-1
    // goes from a.jpg to b.jpg while DP-2 shows a.jpg, a.jpg stays loaded.
    if (!previous.isEmpty() && previous != file && preloaded == QLatin1String("ok"))
        unloadUnused(previous);
    return {};
}

void HyprlandDesktopPictures::unloadUnused(const QString& file) {
    for (const QString& shown : std::as_const(set_))
        if (shown == file)
            return;
    // The answer is ignored: a failed unload does not change what is shown.
    ask({QStringLiteral("unload"), file});
}

} // namespace pallimar
