// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Reading the frame back, and captures written as PNG after the frame that asked for them.

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"

namespace eng {

using namespace renderdetail;

bool Renderer::readPixels(Image& out) const {
    out = Image{};
    if (viewport_.w <= 0 || viewport_.h <= 0) return false;
    out.width = viewport_.w;
    out.height = viewport_.h;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    if (SDL_RenderReadPixels(renderer_, &viewport_, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), out.width * 4) != 0) {
        logError("renderer: cannot read the frame (%s)", SDL_GetError());
        out = Image{};
        return false;
    }
    return true;
}

void Renderer::requestCapture(const std::string& path, CaptureCompletion completion) {
    captures_.emplace_back(path, std::move(completion));
    // A screen that stands still draws no frames; the capture needs one.
    Director::getInstance()->requestRedraw();
}

void Renderer::runCaptures() {
    if (captures_.empty()) return;
    auto captures = std::move(captures_);
    captures_.clear();
    Image frame;
    const bool haveFrame = readPixels(frame);
    for (auto& [path, completion] : captures) {
        const bool ok = haveFrame && savePng(frame, path);
        if (ok) logInfo("capture: wrote %s", path.c_str());
        if (completion) MainThread::post([completion = completion, path = path, ok] { completion(ok, path); });
    }
}

}  // namespace eng
