#include "app/linux/OutputPixels.h"

#include "app/linux/ToolProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pallimar {
namespace {

QSize turned(QSize mode, bool quarterTurn) {
    return quarterTurn ? mode.transposed() : mode;
}

QJsonArray jsonArray(const QByteArray& json) {
    return QJsonDocument::fromJson(json).array();
}

// The query for a tool whose JSON answer `parse` reads; a tool that fails gives nothing.
OutputPixelQuery toolQuery(QString program, QStringList arguments, OutputPixels (*parse)(const QByteArray&)) {
    return [program = std::move(program), arguments = std::move(arguments), parse] {
        const auto answer = runTool(program, program, arguments, 2000);
        return answer ? parse(*answer) : OutputPixels();
    };
}

} // namespace

OutputPixels swayOutputPixels(const QByteArray& json) {
    OutputPixels pixels;
    for (const QJsonValue value : jsonArray(json)) {
        const QJsonObject output = value.toObject();
        const QJsonObject mode = output.value(QStringLiteral("current_mode")).toObject();
        const QSize size(mode.value(QStringLiteral("width")).toInt(),
                         mode.value(QStringLiteral("height")).toInt());
        if (!output.value(QStringLiteral("active")).toBool() || size.isEmpty())
            continue;
        // "normal", "90", "180", "270", "flipped", "flipped-90", …
        const QString transform = output.value(QStringLiteral("transform")).toString();
        const bool quarterTurn =
            transform.endsWith(QLatin1String("90")) || transform.endsWith(QLatin1String("270"));
        pixels.insert(output.value(QStringLiteral("name")).toString(), turned(size, quarterTurn));
    }
    return pixels;
}

OutputPixels hyprlandOutputPixels(const QByteArray& json) {
    OutputPixels pixels;
    for (const QJsonValue value : jsonArray(json)) {
        const QJsonObject monitor = value.toObject();
        const QSize size(monitor.value(QStringLiteral("width")).toInt(),
                         monitor.value(QStringLiteral("height")).toInt());
        if (monitor.value(QStringLiteral("disabled")).toBool() || size.isEmpty())
            continue;
        // wl_output transforms: odd values (90, 270 and their flipped forms) turn the output.
        const bool quarterTurn = monitor.value(QStringLiteral("transform")).toInt() % 2 == 1;
        pixels.insert(monitor.value(QStringLiteral("name")).toString(), turned(size, quarterTurn));
    }
    return pixels;
}

OutputPixelQuery outputPixelQuery(DesktopKind kind) {
    switch (kind) {
    case DesktopKind::Sway:
        return toolQuery(QStringLiteral("swaymsg"),
                         {QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")},
                         swayOutputPixels);
    case DesktopKind::Hyprland:
        return toolQuery(QStringLiteral("hyprctl"), {QStringLiteral("monitors"), QStringLiteral("-j")},
                         hyprlandOutputPixels);
    default:
        return {};
    }
}

} // namespace pallimar
