// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

namespace eng {

namespace {

std::map<std::string, std::string>& aliases() {
    static std::map<std::string, std::string> table = {
        {"fonts/big_noodle_titling.ttf", kDisplayFontFile},
        {"big_noodle_titling.ttf", kDisplayFontFile},
        {"fonts/Dax-Medium.otf", kTextFontFile},
        {"Dax-Medium.otf", kTextFontFile},
    };
    return table;
}

struct OpenFont {
    TTF_Font* font = nullptr;
    bool failed = false;
};

// Never destroyed: fonts may be in use by static objects until the very end of the process.
std::map<std::pair<std::string, int>, OpenFont>& openFonts() {
    static auto* fonts = new std::map<std::pair<std::string, int>, OpenFont>();
    return *fonts;
}

bool initTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        logError("fonts: cannot start SDL_ttf (%s)", TTF_GetError());
        return false;
    }
    return true;
}

// The file each font name resolves to. Labels measure and set their text often (a score
// counting up), and finding the file is a walk of the search paths on the disk: it is done
// once a name, again only when the search paths change.
struct ResolvedFonts {
    uint64_t generation = 0;
    std::map<std::string, std::string> files;
};
ResolvedFonts& resolvedFonts() {
    static auto* resolved = new ResolvedFonts();
    return *resolved;
}

const std::string& fileForFont(const std::string& fontName) {
    ResolvedFonts& resolved = resolvedFonts();
    const uint64_t generation = FileUtil::instance().searchGeneration();
    if (resolved.generation != generation) {
        resolved.files.clear();
        resolved.generation = generation;
    }
    auto [it, fresh] = resolved.files.try_emplace(fontName);
    if (fresh) {
        it->second = FileUtil::instance().fullPathForFilename(fontFileFor(fontName));
        if (it->second.empty()) it->second = FileUtil::instance().fullPathForFilename(kTextFontFile);
    }
    return it->second;
}

// Opens (once) the font for `fontName` at a whole pixel size.
TTF_Font* fontFor(const std::string& fontName, float size) {
    if (!initTtf()) return nullptr;
    const int pixels = std::max(1, static_cast<int>(std::lround(size)));
    const std::string& file = fileForFont(fontName);
    OpenFont& entry = openFonts()[{file, pixels}];
    if (entry.font || entry.failed) return entry.font;
    frametrace::Scope t("font opened");
    entry.font = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixels);
    if (!entry.font) {
        entry.failed = true;
        if (file.empty()) {
            logError("fonts: no file for \"%s\" (looked for %s)", fontName.c_str(), fontFileFor(fontName).c_str());
        } else {
            logError("fonts: cannot open %s for \"%s\" at %d (%s)", file.c_str(), fontName.c_str(), pixels, TTF_GetError());
        }
    }
    return entry.font;
}

}  // namespace

std::string fontFileFor(const std::string& fontName) {
    auto it = aliases().find(fontName);
    if (it != aliases().end()) return it->second;
    return fontName.empty() ? std::string(kTextFontFile) : fontName;
}

void addFontAlias(const std::string& fontName, const std::string& file) {
    aliases()[fontName] = file;
    resolvedFonts().files.erase(fontName);
}

namespace {

// What a text measured: a label measures again on every change of its font, size or text,
// and a screen being built sets them one by one, so the same text is measured several times
// in a frame. Bounded; cleared with the fonts.
std::map<std::pair<TTF_Font*, std::string>, TextMetrics>& measured() {
    static auto* table = new std::map<std::pair<TTF_Font*, std::string>, TextMetrics>();
    return *table;
}
constexpr size_t kMeasuredLimit = 2048;

}  // namespace

bool measureText(const std::string& fontName, float size, const std::string& text, TextMetrics& out) {
    frametrace::Scope t("text measured");
    out = {};
    TTF_Font* font = fontFor(fontName, size);
    if (!font) return false;
    if (text.empty()) return true;
    auto& table = measured();
    const auto key = std::make_pair(font, text);
    if (auto it = table.find(key); it != table.end()) {
        out = it->second;
        return true;
    }
    int lines = 0;
    int widest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        int w = 0;
        int h = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
        ++lines;
        start = end + 1;
    }
    out.width = static_cast<float>(widest);
    out.height = static_cast<float>(lines > 1 ? TTF_FontLineSkip(font) * (lines - 1) + TTF_FontHeight(font)
                                              : TTF_FontHeight(font));
    if (table.size() >= kMeasuredLimit) table.clear();
    table.emplace(key, out);
    return true;
}

bool renderText(const std::string& fontName, float size, const std::string& text, Image& out, int align) {
    frametrace::Scope t("text set");
    out = Image{};
    TTF_Font* font = fontFor(fontName, size);
    if (!font || text.empty()) return false;
    TextMetrics metrics;
    measureText(fontName, size, text, metrics);
    const int width = static_cast<int>(metrics.width);
    const int height = static_cast<int>(metrics.height);
    if (width <= 0 || height <= 0) return false;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    // Lines are set one by one so the picture matches measureText exactly.
    const SDL_Color white{255, 255, 255, 255};
    size_t start = 0;
    int top = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        SDL_Surface* glyphs = line.empty() ? nullptr : TTF_RenderUTF8_Blended(font, line.c_str(), white);
        if (glyphs) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
            if (rgba) {
                SDL_LockSurface(rgba);
                const int rows = std::min(rgba->h, height - top);
                const int cols = std::min(rgba->w, width);
                const int left = align == 0 ? 0 : (width - cols) * std::min(align, 2) / 2;
                for (int y = 0; y < rows; ++y) {
                    std::memcpy(&out.rgba[(static_cast<size_t>(top + y) * width + left) * 4],
                                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                                static_cast<size_t>(cols) * 4);
                }
                SDL_UnlockSurface(rgba);
                SDL_FreeSurface(rgba);
            }
            SDL_FreeSurface(glyphs);
        }
        top += TTF_FontLineSkip(font);
        start = end + 1;
    }
    return true;
}

void closeFonts() {
    for (auto& [key, entry] : openFonts()) {
        if (entry.font) TTF_CloseFont(entry.font);
    }
    openFonts().clear();
    resolvedFonts().files.clear();
    measured().clear();
}

}  // namespace eng
