#include "app/ExportCommand.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

const char* const usage = "Usage: pallimar --export YYYY-MM-DD OUTPUT.png [APPEARANCE] [PALETTE]\n"
                          "       pallimar            (run in the tray of a desktop session)\n";

} // namespace

int main(int argc, char** argv) {
    // Before any application object: the export brings its own, display-less one.
    if (const std::optional<int> status = pallimar::exportWallpaperIfRequested(argc, argv))
        return *status;

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout), err(stderr);
    if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        out << usage;
        return 0;
    }
    err << "pallimar: the tray program is not available yet; see --help\n";
    return 2;
}
