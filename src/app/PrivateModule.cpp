/*
 * Loads a module located from the running executable's own folder, found through /proc/self/exe,
 * and returns the address of one symbol in it.
 */
#include "app/PrivateModule.h"

#include <dlfcn.h>

#include <filesystem>

namespace pallimar {

std::expected<void*, QString> privateModuleEntry(const char* fromProgram, const char* entryName) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string path = (program.parent_path() / fromProgram).lexically_normal().string();
    // RTLD_NOW makes unresolved functions fail here, not at a later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? dlsym(module, entryName) : nullptr;
    if (!entry)
        return std::unexpected(QString::fromLocal8Bit(dlerror()));
    return entry;
}

} // namespace pallimar
