#include "app/ExportCommand.h"

#include "core/SettingsStore.h"
#include "l10n/AppLanguage.h"
#include "l10n/Translation.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

namespace pallimar {
namespace {

constexpr int exported = 0;
constexpr int failed = 1;

QString describe(const AppError& error) {
    if (!error.description.isEmpty())
        return error.description;
    return QStringLiteral("The operation could not be completed. (%1 error %2.)")
        .arg(error.domain)
        .arg(error.code);
}

Status writeFile(const QString& path, const QByteArray& bytes) {
    const auto writeError = [&](const QString& reason) {
        return failure(platformDomain, 0, QStringLiteral("Could not write %1: %2").arg(path, reason));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeError(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return writeError(file.errorString());
    return {};
}

} // namespace

std::optional<QDateTime> parseExportDate(const QString& text, const QTimeZone& zone) {
    // QDate::fromString alone would take one-digit months and days.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    // Where midnight falls into a daylight-saving gap, Qt moves it forward to the day's first instant.
    return QDateTime(day, QTime(0, 0), zone);
}

std::optional<int> exportWallpaper(const QStringList& arguments, const ExportContext& context) {
    if (arguments.size() < 4 || arguments[1] != QLatin1String("--export"))
        return std::nullopt;
    const QString language = preferredAppLanguage(context.settings, context.preferredLanguages);
    const std::optional<QDateTime> date = parseExportDate(arguments[2], context.timeZone);
    if (!date) {
        context.errors << tr(QStringLiteral("Nieprawidłowa data"), language) << '\n';
        context.errors.flush();
        return failed;
    }
    ExportRequest request{*date, defaultAppearance, QString::fromLatin1(defaultPaletteId), language};
    if (arguments.size() >= 5)
        request.appearance = parseAppearance(arguments[4]).value_or(defaultAppearance);
    if (arguments.size() >= 6 && findPalette(arguments[5]))
        request.palette = arguments[5];

    Status written;
    if (const Result<QByteArray> png = context.render(request))
        written = writeFile(arguments[3], *png);
    else
        written = std::unexpected(png.error());
    if (!written) {
        context.errors << describe(written.error()) << '\n';
        context.errors.flush();
        return failed;
    }
    return exported;
}

} // namespace pallimar
