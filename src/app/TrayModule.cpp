#include "app/TrayModule.h"

#include "l10n/AppLanguage.h"
#include "l10n/Translation.h"

#include <QTextStream>

#include <dlfcn.h>

#include <filesystem>

namespace pallimar {

int runTrayModule(int argc, char** argv) {
    // Found relative to the real program, as the resources are: the build tree mirrors the installed one.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string path = (program.parent_path() / PALLIMAR_TRAY_MODULE).lexically_normal().string();
    // Never unloaded: the tray program's objects and exit handlers live in it until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* const run =
        module ? reinterpret_cast<TrayModuleEntry*>(dlsym(module, trayModuleEntryName)) : nullptr;
    if (!run) {
        const QString reason = QString::fromLocal8Bit(dlerror());
        QTextStream(stderr)
            << QStringLiteral("pallimar: ")
            << tr(QStringLiteral("instalacja jest niekompletna: %1"), storedAppLanguage()).arg(reason)
            << '\n';
        return 1;
    }
    return run(argc, argv);
}

} // namespace pallimar
