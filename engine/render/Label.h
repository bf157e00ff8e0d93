// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A TrueType text label. The content size follows the text, font and size at once (it is
// measured on every change), so layout code can read it before the label is first drawn; the
// picture of the text is made lazily when drawn. Anchor at the centre.
// Main thread only.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/render/PercentLayout.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

class Label : public Node, public PercentLayout {
public:
    // The picture of the text as last drawn (null before the first draw).
    Texture* getTexture() const { return texture_.get(); }
    // `fontFile` as the game names it (mapped by fontFileFor). Never null: a font that cannot
    // be opened leaves an empty label (logged).
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return font_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    // Multiplied with the node colour and opacity.
    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }
    // Alignment of the lines of a multi-line text.
    void setAlignment(TextAlign align);
    TextAlign getAlignment() const { return align_; }

    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    Label() = default;

private:
    void relayout();

    std::string text_;
    std::string font_;
    float fontSize_ = 24;
    Color4B textColor_{255, 255, 255, 255};
    TextAlign align_ = TextAlign::Center;
    RefPtr<Texture> texture_;
    bool dirty_ = true;
};

}  // namespace eng
