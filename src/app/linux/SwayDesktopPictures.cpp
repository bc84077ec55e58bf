#include "app/linux/SwayDesktopPictures.h"

#include <QProcess>

namespace pallimar {
namespace {

AppError swayError(const QString& what) {
    return AppError{QString::fromLatin1(platformDomain), 0, QStringLiteral("sway: ") + what};
}

// swaymsg joins its arguments into one sway command, which sway splits again, and the background
// path is word-expanded; only text with no meaning to either passes, double-quoted.
std::optional<QString> swayArgument(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        const bool safe = c.isLetterOrNumber() || QStringLiteral("/._-+%@:=~").contains(c);
        if (!safe || c.unicode() > 0x7e)
            return std::nullopt;
    }
    return u'"' + text + u'"';
}

} // namespace

SwayDesktopPictures::SwayDesktopPictures(QString swaymsg)
    : swaymsg_(std::move(swaymsg)) {}

std::optional<QString> SwayDesktopPictures::picture(const Screen& screen) const {
    if (!screen.displayNumber || !set_.contains(*screen.displayNumber))
        return std::nullopt;
    return set_.value(*screen.displayNumber);
}

Status SwayDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    const auto output = screen.displayNumber ? swayArgument(*screen.displayNumber) : std::nullopt;
    if (!output)
        return std::unexpected(swayError(QStringLiteral("the output has no usable name")));
    const auto path = swayArgument(file);
    if (!path)
        return std::unexpected(
            swayError(QStringLiteral("the picture's path has characters sway would interpret")));
    QProcess process;
    process.start(swaymsg_,
                  {QStringLiteral("output"), *output, QStringLiteral("bg"), *path, QStringLiteral("fill")});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::unexpected(swayError(QStringLiteral("swaymsg did not finish: ") + process.errorString()));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString message =
            QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput()).trimmed();
        return std::unexpected(
            swayError(message.isEmpty() ? QStringLiteral("swaymsg failed") : message.left(200)));
    }
    set_.insert(*screen.displayNumber, file);
    return {};
}

} // namespace pallimar
