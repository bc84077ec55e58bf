/*
 * Builds functions that ask a compositor for the pixel size of its outputs, and parses the JSON
 * answers of sway and Hyprland. outputPixelQuery picks a tool, a Wayland query or both, and
 * returns a function that does nothing until it is called. Each call asks afresh, since no answer
 * is kept here. Failure, unreadable JSON and an answer without usable outputs all end as an empty
 * hash, which is what sends eitherQuery on to its fallback.
 */
#include "app/linux/OutputPixels.h"

#include "app/linux/ToolProcess.h"
#include "app/linux/WaylandOutputs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pallimar {
namespace {

QSize turned(QSize mode, bool quarterTurn) {
    return quarterTurn ? mode.transposed() : mode;
}

// How long a compositor may take to answer before its numbers are done without.
constexpr int answerTimeoutMs = 2000;

// Malformed JSON, or JSON whose top level is no array, gives an empty array, so the parsers loop
// zero times and return nothing.
QJsonArray jsonArray(const QByteArray& json) {
    return QJsonDocument::fromJson(json).array();
}

// The query for a tool whose JSON answer `parse` reads; a tool that fails gives nothing.
OutputPixelQuery toolQuery(QString program, QStringList arguments, OutputPixels (*parse)(const QByteArray&)) {
    // Program and arguments are moved into the closure, so the query can outlive the call that
    // built it.
    return [program = std::move(program), arguments = std::move(arguments), parse] {
        const auto answer = runTool(program, arguments, answerTimeoutMs);
        return answer ? parse(*answer) : OutputPixels();
    };
}

OutputPixelQuery waylandQuery() {
    // The display name is read when the query is built, not at each call.
    return [display = qEnvironmentVariable("WAYLAND_DISPLAY")] {
        return waylandOutputPixels(askWaylandOutputs(display, answerTimeoutMs));
    };
}

// `first`'s answer, or `fallback`'s where `first` gives none.
OutputPixelQuery eitherQuery(OutputPixelQuery first, OutputPixelQuery fallback) {
    // Calling an empty std::function throws, so without a fallback the first query is returned
    // unwrapped.
    if (!fallback)
        return first;
    return [first = std::move(first), fallback = std::move(fallback)] {
        OutputPixels pixels = first();
        return pixels.isEmpty() ? fallback() : pixels;
    };
}

} // namespace

// Values 1, 3, 5 and 7 are the quarter turns: 2560×1440 with transform 1 becomes 1440×2560, while
// transform 2 (180 degrees) leaves it as it is.
QSize turnedByTransform(QSize mode, int transform) {
    return turned(mode, transform % 2 == 1);
}

OutputPixels swayOutputPixels(const QByteArray& json) {
    OutputPixels pixels;
    for (const QJsonValue value : jsonArray(json)) {
        const QJsonObject output = value.toObject();
        const QJsonObject mode = output.value(QStringLiteral("current_mode")).toObject();
        const QSize size(mode.value(QStringLiteral("width")).toInt(),
                         mode.value(QStringLiteral("height")).toInt());
        // An output without a current mode reads as 0×0, because missing JSON values turn into 0,
        // and is dropped here with the inactive ones.
        if (!output.value(QStringLiteral("active")).toBool() || size.isEmpty())
            continue;
        // "normal", "90", "180", "270", "flipped", "flipped-90", …
        const QString transform = output.value(QStringLiteral("transform")).toString();
        // Matching the end covers the flipped forms as well. "180" ends in "80", so it does not
        // count as a quarter turn.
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
        // A missing "disabled" reads as false, so such a monitor is kept as long as it has a size.
        if (monitor.value(QStringLiteral("disabled")).toBool() || size.isEmpty())
            continue;
        pixels.insert(monitor.value(QStringLiteral("name")).toString(),
                      turnedByTransform(size, monitor.value(QStringLiteral("transform")).toInt()));
    }
    return pixels;
}

// The result is empty when Qt does not run on Wayland and the desktop is neither sway nor
// Hyprland, so a caller must test it before calling it. For those two the tool is tried whatever
// platform Qt uses.
OutputPixelQuery outputPixelQuery(DesktopKind kind, const QString& qtPlatform) {
    // Qt's Wayland platform plugins are "wayland", "wayland-egl" and the like.
    const OutputPixelQuery wayland =
        qtPlatform.startsWith(QLatin1String("wayland")) ? waylandQuery() : OutputPixelQuery();
    switch (kind) {
    case DesktopKind::Sway:
        return eitherQuery(
            toolQuery(QStringLiteral("swaymsg"),
                      {QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")},
                      swayOutputPixels),
            wayland);
    case DesktopKind::Hyprland:
        return eitherQuery(toolQuery(QStringLiteral("hyprctl"),
                                     {QStringLiteral("monitors"), QStringLiteral("-j")},
                                     hyprlandOutputPixels),
                           wayland);
    default:
        return wayland;
    }
}

} // namespace pallimar
