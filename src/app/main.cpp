#include "app/ExportCommand.h"
#include "app/TrayModule.h"

int main(int argc, char** argv) {
    // Before any application object: the export brings its own, display-less one.
    if (const std::optional<int> status = pallimar::exportWallpaperIfRequested(argc, argv))
        return *status;
    if (const std::optional<int> status = pallimar::answerCommandLine(argc, argv))
        return *status;
    return pallimar::runTrayModule(argc, argv);
}
