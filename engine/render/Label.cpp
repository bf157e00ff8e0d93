// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/Label.h"

#include "engine/render/Fonts.h"
#include "engine/render/Renderer.h"

namespace eng {

// Shows a string as a textured rectangle, splitting the work between measuring and drawing.
// Changes to text, font or size go through relayout, which updates the content size at once and
// marks the picture stale; draw rebuilds the picture only when it is stale. Creation fills the
// fields directly so that the text is measured once, with all three values in place, before the
// label is handed to autorelease.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize) {
    auto* label = new Label();
    label->init();
    label->font_ = fontFile;
    label->fontSize_ = fontSize;
    label->text_ = text;
    label->relayout();
    label->autorelease();
    return label;
}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontFile(const std::string& fontFile) {
    if (fontFile == font_) return;
    font_ = fontFile;
    relayout();
}

void Label::setFontSize(float size) {
    // Zero and negative sizes are ignored, and the previous size stays in force.
    if (size == fontSize_ || size <= 0) return;
    fontSize_ = size;
    relayout();
}

void Label::setAlignment(TextAlign align) {
    if (align == align_) return;
    align_ = align;
    // Alignment only shifts lines inside the measured box, so the picture is redone without
    // measuring again.
    dirty_ = true;
}

void Label::relayout() {
    TextMetrics metrics;
    // If no font opens, metrics come back as zeros and the label shrinks to 0 x 0.
    measureText(font_, fontSize_, text_, metrics);
    setContentSize(Size(metrics.width, metrics.height));
    dirty_ = true;
}

void Label::draw(Renderer& renderer, const AffineTransform& world) {
    Renderer* r = &renderer;
    if (text_.empty()) return;
    if (dirty_) {
        // Cleared before rendering, so a failed render is not retried on every frame, only after
        // the next change.
        dirty_ = false;
        Image image;
        if (renderText(font_, fontSize_, text_, image, static_cast<int>(align_))) {
            if (texture_) texture_->setImage(std::move(image));
            else texture_ = Texture::create(std::move(image));
        } else {
            // Without this the picture of the previous text would go on being drawn.
            texture_.reset();
        }
    }
    if (!texture_) return;
    const Color3B& c = getDisplayedColor();
    // Each product is divided by 255 so that full white leaves the other factor unchanged: 255 *
    // 128 / 255 = 128.
    const Color4B color(static_cast<uint8_t>(c.r * textColor_.r / 255), static_cast<uint8_t>(c.g * textColor_.g / 255),
                        static_cast<uint8_t>(c.b * textColor_.b / 255),
                        static_cast<uint8_t>(getDisplayedOpacity() * textColor_.a / 255));
    const TextureRegion region{texture_.get(),
                               Rect(0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height())),
                               false};
    const Size size = getContentSize();
    r->drawRegion(world, Rect(0, 0, size.width, size.height), region, color);
}

}  // namespace eng
