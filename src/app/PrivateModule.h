#pragma once

#include <QString>

#include <expected>

namespace pallimar {

// The entry point `entryName` of a private module at `fromProgram`, a path relative to the real program's
// folder (the build tree mirrors the installed one), or the loader's reason. A module is never unloaded:
// its objects and exit handlers live in it until the process ends.
std::expected<void*, QString> privateModuleEntry(const char* fromProgram, const char* entryName);

} // namespace pallimar
