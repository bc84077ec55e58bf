/*
 * Hands each request to render() together with the resources kept since construction.
 */
#include "app/Renderer.h"

namespace pallimar {

Result<QByteArray> WallpaperRenderer::renderPng(const WallpaperRequest& request) {
    return render(request, resources_);
}

} // namespace pallimar
