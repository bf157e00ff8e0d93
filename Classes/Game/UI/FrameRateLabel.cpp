// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/FrameRateLabel.h"

#include <cstdio>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

FrameRateLabel* FrameRateLabel::create() {
    auto* node = new FrameRateLabel();
    node->init();
    node->autorelease();
    return node;
}

bool FrameRateLabel::init() {
    eng::Node::init();
    label_ = eng::Label::createWithTTF("", "fonts/Dax-Medium.otf", 26);
    label_->setAnchorPoint(eng::Vec2(0.f, 0.f));
    label_->setPosition(8, 6);
    // Light text on a dark backing of its own: it must read over a pale sky as over a night.
    label_->setTextColor(eng::Color4B(170, 255, 170, 255));
    backing_ = eng::ColorLayer::create(eng::Color4B(10, 8, 28, 200), 0, 0);
    backing_->setPosition(2, 2);
    addChild(backing_);
    addChild(label_, 1);
    setVisible(false);
    scheduleUpdate();
    return true;
}

void FrameRateLabel::update(float dt) {
    eng::Director* director = eng::Director::getInstance();
    const bool on = director->isDisplayStats();
    setVisible(on);
    // Hidden, it keeps no frames coming; shown, it counts every one.
    director->getScheduler()->setQuiet(this, !on);
    if (!on) {
        elapsed_ = 0;
        frames_ = 0;
        return;
    }
    elapsed_ += dt;
    ++frames_;
    if (elapsed_ < 0.5f && !text_.empty()) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f fps", elapsed_ > 0 ? static_cast<double>(static_cast<float>(frames_) / elapsed_) : 0.0);
    text_ = buf;
    label_->setString(text_);
    const eng::Size size = label_->getContentSize();
    backing_->setContentSize(eng::Size(size.width + 12, size.height + 6));
    elapsed_ = 0;
    frames_ = 0;
}
