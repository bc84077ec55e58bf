/*
 * Chooses between a one-off export, the help text and the tray program, in that order, and returns
 * the chosen one's exit status.
 */
#include "app/ExportCommand.h"
#include "app/TrayModule.h"

#include <QTextStream>

#include <cstring>

namespace {

const char* const usage = "Usage: pallimar --export YYYY-MM-DD OUTPUT.png [APPEARANCE] [PALETTE]\n"
                          "       pallimar            (run in the tray of a desktop session)\n";

} // namespace

int main(int argc, char** argv) {
    // Before any application object: the export brings its own, display-less one.
    if (const std::optional<int> status = pallimar::exportWallpaperIfRequested(argc, argv))
        return *status;
    // Help counts only as the sole argument; other command lines go on to the tray module.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        QTextStream(stdout) << usage;
        return 0;
    }
    return pallimar::runTrayModule(argc, argv);
}
