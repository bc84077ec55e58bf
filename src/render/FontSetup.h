#pragma once

namespace pallimar {

// Points fontconfig at the wallpaper's typeface alone: the folder where the build found Inter, read from
// its font cache, with no system configuration to parse and no substitution rules to run for every font.
// For a process that draws nothing but a wallpaper, whose texts Inter covers in every language; call it
// before the first QGuiApplication. It leaves the system's fonts as they are, and says so, when that
// folder holds no Inter, or when the user chose a configuration (FONTCONFIG_FILE, FONTCONFIG_PATH).
bool useOnlyTheWallpaperTypeface();

} // namespace pallimar
