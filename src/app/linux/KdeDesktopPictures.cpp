/*
 * Reads and sets Plasma wallpapers per screen by calling the shell over D-Bus, through its
 * wallpaper methods or through JavaScript it evaluates. Both public operations first ask by
 * introspection whether the methods exist. Reading then uses either the methods or a script, while
 * setting runs its script in both cases, after the methods if there are any. Screens are
 * recognised by a geometry test that is built here and pasted into the scripts. A failed call
 * becomes an error in callShell(); setPicture() passes it on, whereas shownPicture() reports an
 * unknown picture.
 */
#include "app/linux/KdeDesktopPictures.h"

#include "app/linux/DesktopErrors.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QUrl>

namespace pallimar {
namespace {

// A script condition: the screen geometry `g` is this screen's frame. Plasma reports logical
// coordinates on Wayland and device pixels on X11, so either matches.
QString geometryCondition(const Screen& screen) {
    const QRectF logical = screen.frame;
    // A frame at (1280, 0) of 1280×720 with scale 1.5 gives (1920, 0) and 1920×1080 here. At scale
    // 1 both rectangles are the same and the second test is merely redundant.
    const QRectF device(screen.frame.topLeft() * screen.scale, screen.frame.size() * screen.scale);
    // Rounding gives the script whole numbers to compare: a logical width of 1706.67 is matched as
    // 1707.
    auto condition = [](const QRectF& r) {
        return QStringLiteral("(g.x == %1 && g.y == %2 && g.width == %3 && g.height == %4)")
            .arg(qRound(r.x()))
            .arg(qRound(r.y()))
            .arg(qRound(r.width()))
            .arg(qRound(r.height()));
    };
    // The two halves are not wrapped in an outer pair of parentheses, so the text fits as a whole
    // `if` condition but would need them if combined with && or negated.
    return condition(logical) + QStringLiteral(" || ") + condition(device);
}

// A script prelude: `screenDesktops(all)` gives the containments of `all` on this screen, and
// `allDesktops()` those of every activity. Plasma 6's desktops() holds the activity shown only, and
// gives the desktops of the others no screen: their own settings keep the screen they belong to.
QString screenDesktopsFunction(const Screen& screen) {
    // This text only defines functions; nothing runs until the caller appends its own statements.
    // screenOf() may move a desktop's currentConfigGroup to the root to read lastScreen, so
    // callers must select the wallpaper group after screenDesktops(), not before. A desktop with
    // no known screen yields -1 and is skipped, since it has no geometry to compare.
    return QStringLiteral("function allDesktops() {\n"
                          "    if (typeof desktopsForActivity != \"function\") return desktops();\n"
                          "    var all = [], ids = activities();\n"
                          "    for (var a = 0; a < ids.length; ++a) {\n"
                          "        var some = desktopsForActivity(ids[a]);\n"
                          "        for (var i = 0; i < some.length; ++i) all.push(some[i]);\n"
                          "    }\n"
                          "    return all;\n"
                          "}\n"
                          "function screenOf(d) {\n"
                          "    if (d.screen >= 0) return d.screen;\n"
                          "    d.currentConfigGroup = [];\n"
                          "    return Number(d.readConfig(\"lastScreen\", -1));\n"
                          "}\n"
                          "function screenDesktops(all) {\n"
                          "    var found = [];\n"
                          "    for (var i = 0; i < all.length; ++i) {\n"
                          "        var screen = screenOf(all[i]);\n"
                          "        if (screen < 0) continue;\n"
                          "        var g = screenGeometry(screen);\n"
                          "        if (%1) found.push(all[i]);\n"
                          "    }\n"
                          "    return found;\n"
                          "}\n")
        .arg(geometryCondition(screen));
}

// The scripts below spell this plugin name out themselves, so a change here has to be made there
// as well.
const QString imagePlugin = QStringLiteral("org.kde.image");

// The setting may hold a file URL or a plain path; anything that is not a file URL is returned
// unchanged.
QString fileFromSetting(const QString& image) {
    const QUrl url(image);
    return url.isLocalFile() ? url.toLocalFile() : image;
}

} // namespace

QString javaScriptString(const QString& text) {
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != u'"' && u != u'\\')
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return literal + u'"';
}

KdeDesktopPictures::KdeDesktopPictures(const QDBusConnection& sessionBus)
    : bus_(sessionBus) {}

Result<QDBusMessage> KdeDesktopPictures::callShell(const QString& method,
                                                   const QVariantList& arguments) const {
    // Introspect belongs to the standard introspection interface rather than Plasma's own, so the
    // method name decides which interface is addressed on the same object.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        method == QLatin1String("Introspect") ? QStringLiteral("org.freedesktop.DBus.Introspectable")
                                              : QStringLiteral("org.kde.PlasmaShell"),
        method);
    call.setArguments(arguments);
    // This call blocks until the shell answers or the bus gives up; a timeout or an absent shell
    // arrives as an error message and fails the type test below.
    QDBusMessage reply = bus_.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(desktopErrors::refused(QStringLiteral("Plasma"), reply.errorMessage()));
    return reply;
}

Result<QString> KdeDesktopPictures::evaluate(const QString& script) const {
    const auto reply = callShell(QStringLiteral("evaluateScript"), {script});
    if (!reply)
        return std::unexpected(reply.error());
    // A reply without arguments gives an empty string. Trimming removes the line end that printing
    // may add, so callers can test for emptiness and convert numbers directly.
    return reply->arguments().value(0).toString().trimmed();
}

bool KdeDesktopPictures::hasWallpaperMethods() const {
    // A failed introspection counts as not having the methods, which leaves the script to do the
    // work and report any error.
    const auto reply = callShell(QStringLiteral("Introspect"), {});
    if (!reply)
        return false;
    const QString xml = reply->arguments().value(0).toString();
    // The quotes are part of the search text, so a longer method name that merely contains one of
    // these does not match. Both methods are required because reading and setting rely on the same
    // answer.
    return xml.contains(QLatin1String("<method name=\"setWallpaper\"")) &&
           xml.contains(QLatin1String("<method name=\"wallpaper\""));
}

Result<QList<uint>> KdeDesktopPictures::screenNumbers(const Screen& screen) const {
    const auto printed = evaluate(QStringLiteral("var found = [];\n"
                                                 "for (var i = 0; i < screenCount; ++i) {\n"
                                                 "    var g = screenGeometry(i);\n"
                                                 "    if (%1) found.push(i);\n"
                                                 "}\n"
                                                 "print(found.join(\",\"));\n")
                                      .arg(geometryCondition(screen)));
    if (!printed)
        return std::unexpected(printed.error());
    QList<uint> numbers;
    // "0,2" becomes the numbers 0 and 2. Skipping empty parts matters when no screen matched: an
    // empty text would otherwise give one empty part, which converts to 0 and would select the
    // first screen.
    for (const QString& number : printed->split(u',', Qt::SkipEmptyParts))
        numbers.append(number.toUInt());
    return numbers;
}

ShownPicture KdeDesktopPictures::shownPicture(const Screen& screen) const {
    if (hasWallpaperMethods()) {
        const auto numbers = screenNumbers(screen);
        if (!numbers || numbers->isEmpty())
            return ShownPicture::unknown();
        // Several numbers can share one frame, as with mirrored monitors; the first is read on
        // behalf of them all, whereas setPicture() sets each.
        const auto reply = callShell(QStringLiteral("wallpaper"), {numbers->first()});
        if (!reply)
            return ShownPicture::unknown();
        // The map arrives as a still-marshalled D-Bus argument, which qdbus_cast unpacks.
        const QVariantMap parameters = qdbus_cast<QVariantMap>(reply->arguments().value(0));
        // A reply that names no plugin is treated as the image plugin, so only a different plugin
        // named outright counts as another kind of wallpaper.
        if (parameters.value(QStringLiteral("wallpaperPlugin"), imagePlugin) != imagePlugin)
            return ShownPicture::other();
        const QString image = parameters.value(QStringLiteral("Image")).toString();
        // Without an image Plasma shows its own default, by a name it does not tell.
        if (image.isEmpty())
            return ShownPicture::unknown();
        return ShownPicture::of(fileFromSetting(image));
    }
    // The containment of the activity shown, when Plasma says which one that is (containments
    // have no activity property of their own).
    const QString script =
        screenDesktopsFunction(screen) +
        QStringLiteral("var shown = screenDesktops(typeof desktopsForActivity == \"function\" ?\n"
                       "                          desktopsForActivity(currentActivity()) : desktops());\n"
                       "var image = \"\";\n"
                       "for (var i = 0; i < shown.length; ++i) {\n"
                       "    var d = shown[i];\n"
                       "    if (d.wallpaperPlugin != \"org.kde.image\") continue;\n"
                       "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                       "    image = d.readConfig(\"Image\");\n"
                       "    break;\n"
                       "}\n"
                       "print(image);\n");
    // Nothing printed: no desktop of that screen shows an image, or the shell has none there yet.
    const auto image = evaluate(script);
    if (!image || image->isEmpty())
        return ShownPicture::unknown();
    return ShownPicture::of(fileFromSetting(*image));
}

Status KdeDesktopPictures::setPicture(const Screen& screen, const QString& file) {
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    if (hasWallpaperMethods()) {
        // The shell's own method for the activity shown; the script below for the others.
        const auto numbers = screenNumbers(screen);
        if (!numbers)
            return std::unexpected(numbers.error());
        const QVariantMap parameters{{QStringLiteral("Image"), url}, {QStringLiteral("FillMode"), 2}};
        // An empty list is no error here: the loop does nothing, and the number of desktops the
        // script reports decides whether the set succeeded.
        for (const uint number : *numbers)
            if (const auto set = callShell(QStringLiteral("setWallpaper"), {imagePlugin, parameters, number});
                !set)
                return std::unexpected(set.error());
    }
    // The arg() call applies to the second literal only, since the prelude already has its
    // condition filled in. It is a single call, so percent escapes in the URL, such as %20, are
    // inserted without being taken for placeholders.
    const QString script =
        screenDesktopsFunction(screen) +
        QStringLiteral("var shown = screenDesktops(allDesktops());\n"
                       "for (var i = 0; i < shown.length; ++i) {\n"
                       "    var d = shown[i];\n"
                       "    d.wallpaperPlugin = \"org.kde.image\";\n"
                       "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                       "    d.writeConfig(\"Image\", %1);\n"
                       "    d.writeConfig(\"FillMode\", 2);\n" // preserve aspect ratio and crop
                       "}\n"
                       "print(shown.length);\n")
            .arg(javaScriptString(url));
    const auto matched = evaluate(script);
    if (!matched)
        return std::unexpected(matched.error());
    // The script prints how many desktops it changed. Text that is not a number converts to 0, so
    // a script that printed nothing is reported as a failure too.
    if (matched->toInt() <= 0)
        return std::unexpected(
            platformError(QStringLiteral("Plasma nie ma pulpitu na monitorze w położeniu %1."),
                          {QStringLiteral("%1,%2").arg(screen.frame.x()).arg(screen.frame.y())}));
    return {};
}

} // namespace pallimar
