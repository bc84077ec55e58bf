/*
 * Sets wallpapers by running swaymsg once per change and keeps what it set in `set_`, which is all
 * that reading a picture back relies on. setPicture() goes through show(), which checks both words
 * and runs the tool; only after that does it record the file and make sure a long-lived swaymsg is
 * listening for events. That listener's output reaches readEvents(), which sends the recorded
 * pictures through show() again after a reload.
 */
#include "app/linux/SwayDesktopPictures.h"

#include "app/linux/DesktopErrors.h"
#include "app/linux/ToolProcess.h"
#include "core/Log.h"
#include "l10n/ErrorText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pallimar {
namespace {

// swaymsg joins its arguments into one sway command, which sway splits again, and the background
// path is word-expanded; only text with no meaning to either passes, double-quoted.
std::optional<QString> swayArgument(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        // Qt counts letters outside ASCII as letters, so the next test drops them: é is 0xe9,
        // above 0x7e. A space or a quote fails here, so /home/a b.png yields no argument and
        // show() reports the path as unaccepted.
        const bool safe = c.isLetterOrNumber() || QStringLiteral("/._-+%@:=~").contains(c);
        if (!safe || c.unicode() > 0x7e)
            return std::nullopt;
    }
    return u'"' + text + u'"';
}

} // namespace

SwayDesktopPictures::SwayDesktopPictures(QString swaymsg)
    : swaymsg_(std::move(swaymsg)) {}

SwayDesktopPictures::~SwayDesktopPictures() = default;

ShownPicture SwayDesktopPictures::shownPicture(const Screen& screen) const {
    // sway cannot be asked: what its config or an earlier run of ours set is not known.
    if (!screen.displayNumber || !set_.contains(*screen.displayNumber))
        return ShownPicture::unknown();
    return ShownPicture::of(set_.value(*screen.displayNumber));
}

Status SwayDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    if (!screen.displayNumber)
        return std::unexpected(desktopErrors::unnamedMonitor());
    if (Status shown = show(*screen.displayNumber, file); !shown)
        return shown;
    // Recorded only after sway took it, so a refused change leaves the earlier file to be read
    // back and re-applied.
    set_.insert(*screen.displayNumber, file);
    listenForReload();
    return {};
}

Status SwayDesktopPictures::show(const QString& output, const QString& file) {
    const auto name = swayArgument(output);
    if (!name)
        return std::unexpected(desktopErrors::unnamedMonitor());
    const auto path = swayArgument(file);
    if (!path)
        return std::unexpected(desktopErrors::unacceptedPath(QStringLiteral("sway"), file));
    const auto ran = runTool(
        swaymsg_, {QStringLiteral("output"), *name, QStringLiteral("bg"), *path, QStringLiteral("fill")});
    if (!ran)
        return std::unexpected(ran.error());
    return {};
}

void SwayDesktopPictures::listenForReload() {
    // One listener serves all outputs; if it has ended, the next picture set starts another.
    if (events_ && events_->state() != QProcess::NotRunning)
        return;
    events_ = std::make_unique<QProcess>();
    events_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(events_.get(), &QProcess::readyReadStandardOutput, events_.get(),
                     [this] { readEvents(); });
    // A reload is announced as a workspace event; swaymsg prints one compact JSON object per line.
    events_->start(swaymsg_, {QStringLiteral("-t"), QStringLiteral("subscribe"), QStringLiteral("-m"),
                              QStringLiteral("-r"), QStringLiteral("[\"workspace\"]")});
}

void SwayDesktopPictures::readEvents() {
    pendingEvents_ += events_->readAllStandardOutput();
    bool reloaded = false;
    // A read may end inside a line. Given {"change":"reload"}, a newline and {"cha, the first
    // event is parsed and the last 5 bytes wait for the next read.
    for (qsizetype end = pendingEvents_.indexOf('\n'); end >= 0; end = pendingEvents_.indexOf('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(pendingEvents_.left(end)).object();
        pendingEvents_.remove(0, end + 1);
        // Several reloads in one read lead to a single pass over `set_`.
        reloaded = reloaded || event.value(QStringLiteral("change")).toString() == QLatin1String("reload");
    }
    if (!reloaded)
        return;
    for (auto it = set_.cbegin(); it != set_.cend(); ++it)
        if (const Status shown = show(it.key(), it.value()); !shown)
            logLine(QStringLiteral("desktop: re-applying after sway's reload failed: ") +
                    logText(shown.error()));
}

} // namespace pallimar
