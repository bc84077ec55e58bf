#include "app/ExportCommand.h"

#include "core/Resources.h"
#include "core/SettingsStore.h"
#include "l10n/AppLanguage.h"
#include "l10n/Translation.h"
#include "render/FontSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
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
    // A pipe or a device (/dev/stdout, a FIFO) is written in place: renaming a new file over it would
    // replace the device rather than write to it.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            return writeError(file.errorString());
        return {};
    }
    // Written next to the target and renamed over it, so a failure never leaves a partial picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeError(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return writeError(file.errorString());
    return {};
}

} // namespace

WallpaperRequest wallpaperRequest(const ExportRequest& request) {
    WallpaperRequest wallpaper;
    wallpaper.date = request.date;
    wallpaper.width = 2560;
    wallpaper.height = 1600;
    wallpaper.gradient = true;
    wallpaper.palette = request.palette;
    wallpaper.appearance = request.appearance;
    wallpaper.texture = QStringLiteral("grain");
    wallpaper.grainEnabled = true;
    wallpaper.highlight = Highlight::Filled;
    wallpaper.customText.clear();
    wallpaper.language = request.language;
    wallpaper.fourthContent = FourthColumnContent::text;
    wallpaper.events.clear();
    wallpaper.timeZone = request.date.timeZone();
    return wallpaper;
}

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

std::optional<int> exportWallpaperIfRequested(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.size() < 4 || arguments[1] != QLatin1String("--export"))
        return std::nullopt;
    // Fonts and painting need a GUI application, but an export shows nothing: it runs the same with or
    // without a display. Qt sees only the program name, so no argument is taken for one of its options.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt looks into the runtime folder while it starts and, where there is none (root, su, cron), makes
    // /tmp/runtime-$USER that stays behind. The export needs none: Qt gets a temporary one that goes
    // away with the export.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace(QDir::tempPath() + QStringLiteral("/pallimar-runtime-XXXXXX"));
        qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    }
    // Standard error carries only the export's own messages, so scripts can rely on it; Qt's notes about
    // the session are not the user's concern here.
    static QtMessageHandler qtHandler = nullptr;
    qtHandler =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if ((type == QtCriticalMsg || type == QtFatalMsg) && qtHandler)
                qtHandler(type, context, text);
        });
    // Inter covers every text an export draws, so fontconfig needs nothing else.
    useOnlyTheWallpaperTypeface();
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const Resources resources = Resources::forExecutable();
    const std::unique_ptr<JsonSettingsStore> settings =
        JsonSettingsStore::open(JsonSettingsStore::defaultPath());
    QTextStream errors(stderr);
    const ExportContext context{
        *settings, systemPreferredLanguages(), QTimeZone::systemTimeZone(),
        [&](const ExportRequest& request) { return render(wallpaperRequest(request), resources); }, errors};
    return exportWallpaper(arguments, context);
}

} // namespace pallimar
