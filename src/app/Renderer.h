#pragma once

#include "core/Resources.h"
#include "render/Renderer.h"

namespace pallimar {

// The renderer as the update cycle uses it: one wallpaper's PNG bytes, or the error.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual Result<QByteArray> renderPng(const WallpaperRequest& request) = 0;
};

// The real one, with the program's resources (the grain texture).
class WallpaperRenderer final : public Renderer {
public:
    explicit WallpaperRenderer(Resources resources)
        : resources_(std::move(resources)) {}
    Result<QByteArray> renderPng(const WallpaperRequest& request) override;

private:
    Resources resources_;
};

} // namespace pallimar
