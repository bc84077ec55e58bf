#include "render/FontSetup.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>

#include <cstdlib>

namespace pallimar {

namespace {

// The system's cache folder first (fc-cache fills it when fonts are installed), then the user's, where
// fontconfig writes a cache of its own if the system's is missing or stale.
QByteArray configuration() {
    return QByteArrayLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>") + PALLIMAR_INTER_FONT_DIR +
           QByteArrayLiteral("</dir>\n  <cachedir>/var/cache/fontconfig</cachedir>\n"
                             "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n</fontconfig>\n");
}

bool hasInter(FcConfig* config) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Inter"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

bool useOnlyTheWallpaperTypeface() {
    if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH"))
        return false;
    FcConfig* config = FcConfigCreate();
    const QByteArray text = configuration();
    if (!config ||
        !FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.constData()),
                                        FcFalse) ||
        !FcConfigBuildFonts(config) || !hasInter(config)) {
        if (config)
            FcConfigDestroy(config);
        return false;
    }
    // Kept for the life of the process, whether or not this fontconfig takes a reference of its own.
    return FcConfigSetCurrent(config);
}

} // namespace pallimar
