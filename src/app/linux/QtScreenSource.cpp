/*
 * Converts Qt's screens into Screen values and adds real pixel sizes where a compositor query
 * supplies them. On each call screens() gathers the facts from Qt, filters them through
 * screensFromQt and then looks up pixels by output name. Two answers are cached across calls in
 * mutable members: whether the X server reports outputs, and the pixel sizes for the last set of
 * facts.
 */
#include "app/linux/QtScreenSource.h"

#include "app/linux/X11Root.h"

#include <QGuiApplication>
#include <QScreen>

namespace pallimar {
namespace {

// Qt names the screen that stands for a whole X screen without outputs "<display>.<number>",
// cutting DISPLAY at its last dot first.
bool isX11Placeholder(const QString& name, QString display) {
    if (display.isEmpty())
        return false;
    if (const qsizetype dot = display.lastIndexOf(u'.'); dot >= 0)
        display.truncate(dot);
    const QString prefix = display + u'.';
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!name[i].isDigit())
            return false;
    return true;
}

} // namespace

// The name falls back from manufacturer and model to the output name and then to a fixed word, so
// it is never empty. A ratio of zero or less becomes 1.0.
std::optional<Screen> screenFromQt(const QtScreenFacts& facts) {
    if (facts.geometry.width() <= 0 || facts.geometry.height() <= 0)
        return std::nullopt;
    Screen screen;
    screen.frame = QRectF(facts.geometry);
    screen.scale = facts.devicePixelRatio > 0 ? facts.devicePixelRatio : 1.0;
    if (!facts.outputName.isEmpty())
        screen.displayNumber = facts.outputName;
    const QString model = (facts.manufacturer + u' ' + facts.model).trimmed();
    screen.name = model.isEmpty() ? facts.outputName : model;
    if (screen.name.isEmpty())
        screen.name = QStringLiteral("screen");
    return screen;
}

QList<Screen> screensFromQt(const QList<QtScreenFacts>& facts, const QString& x11Display,
                            bool serverReportsOutputs) {
    QList<Screen> outputs;
    QList<Screen> standIns;
    for (const QtScreenFacts& one : facts)
        if (auto screen = screenFromQt(one))
            (isX11Placeholder(one.outputName, x11Display) ? standIns : outputs).append(*screen);
    return outputs.isEmpty() && !serverReportsOutputs ? standIns : outputs;
}

QList<Screen> QtScreenSource::screens() const {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const QString display = x11 ? qEnvironmentVariable("DISPLAY") : QString();
    if (x11 && !serverReportsOutputs_)
        serverReportsOutputs_ = x11::serverReportsOutputs();
    QList<QtScreenFacts> facts;
    for (const QScreen* qscreen : QGuiApplication::screens())
        facts.append({qscreen->name(), qscreen->geometry(), qscreen->devicePixelRatio(),
                      qscreen->manufacturer(), qscreen->model()});
    // The optional is filled only on X11, so `x11 &&` must come first to keep an empty one from
    // being read.
    QList<Screen> screens = screensFromQt(facts, display, x11 && *serverReportsOutputs_);
    const OutputPixels& pixels = outputPixels(facts);
    // An output the query did not name keeps the `pixels` its Screen was created with.
    for (Screen& screen : screens)
        if (screen.displayNumber)
            if (const auto found = pixels.constFind(*screen.displayNumber); found != pixels.cend())
                screen.pixels = *found;
    return screens;
}

const OutputPixels& QtScreenSource::outputPixels(const QList<QtScreenFacts>& facts) const {
    // Unchanged facts return the stored answer without asking the compositor.
    if (outputPixels_ && facts != pixelsAnsweredFor_) {
        pixels_ = outputPixels_();
        // No answer (a compositor still starting) is asked for again next time.
        pixelsAnsweredFor_ = pixels_.isEmpty() ? QList<QtScreenFacts>() : facts;
    }
    return pixels_;
}

} // namespace pallimar
