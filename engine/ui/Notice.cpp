// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/ui/Notice.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Fonts.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace eng {

namespace {

constexpr int kNoticeZ = 1 << 20;   // above every screen the game adds
constexpr float kFontSize = 28.f;
constexpr float kMinFontSize = 14.f;
constexpr float kPadding = 14.f;
constexpr float kMargin = 24.f;     // kept clear at each side of the design area

// A dark band behind the line, so it reads on any screen; it fades with its parent.
class NoticeBand : public Node {
public:
    static NoticeBand* create() {
        auto* band = new NoticeBand();
        band->init();
        band->autorelease();
        return band;
    }
    void draw(Renderer& renderer, const AffineTransform& world) override {
        const Size& s = getContentSize();
        renderer.drawRect(world, Rect(0, 0, s.width, s.height),
                          Color4B(12, 10, 30, static_cast<uint8_t>(200 * getDisplayedOpacity() / 255)));
    }
};

std::string wrapToWidth(const std::string& text, float size, float room) {
    std::string out, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("/ ", start + 1);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string piece = text.substr(start, end - start);
        TextMetrics m;
        if (!line.empty() && measureText(kTextFontFile, size, line + piece, m) && m.width > room) {
            out += line + "\n";
            line.clear();
        }
        line += piece;
        start = end;
    }
    return out + line;
}

}  // namespace

void showNotice(const std::string& text, float seconds) {
    logNotice("notice: %s", text.c_str());
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    if (Node* old = scene->getChildByName(kNoticeName)) scene->removeChild(old);

    const Size visible = Director::getInstance()->getVisibleSize();
    // A long path must fit the width: the font shrinks, down to a size still readable, and
    // past that the line breaks after a '/' or a space.
    const float room = visible.width - 2 * (kMargin + kPadding);
    float size = kFontSize;
    std::string shown = text;
    TextMetrics m;
    if (measureText(kTextFontFile, size, text, m) && m.width > room) {
        size = std::max(kMinFontSize, size * room / m.width);
        measureText(kTextFontFile, size, text, m);
        if (m.width > room) shown = wrapToWidth(text, size, room);
        measureText(kTextFontFile, size, shown, m);
    }
    const float width = std::min(m.width, room) + 2 * kPadding;
    const float height = m.height + 2 * kPadding;

    NoticeBand* notice = NoticeBand::create();
    notice->setCascadeOpacityEnabled(true);
    notice->setContentSize(Size(width, height));
    notice->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Near the top, where the game's screens keep their titles clear of buttons.
    notice->setPosition(Vec2(visible.width / 2, visible.height - kMargin - height / 2));
    Text* line = Text::create(shown, kTextFontFile, size);
    line->setName("text");
    line->setPosition(Vec2(width / 2, height / 2));
    notice->addChild(line);
    scene->addChild(notice, kNoticeZ, kNoticeName);
    notice->runAction(Sequence::create({DelayTime::create(seconds), FadeOut::create(0.4f), RemoveSelf::create()}));
}

std::string currentNotice() {
    Scene* scene = Director::getInstance()->getRunningScene();
    Node* notice = scene ? scene->getChildByName(kNoticeName) : nullptr;
    auto* line = notice ? notice->getChildByName<Text>("text") : nullptr;
    if (!line) return {};
    std::string text = line->getString();
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());   // the breaks are ours
    return text;
}

}  // namespace eng
