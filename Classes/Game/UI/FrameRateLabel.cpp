#include "Game/UI/FrameRateLabel.h"

#include <cstdio>

#include "engine/render/Label.h"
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
    label_->setTextColor(eng::Color4B(120, 255, 120, 255));
    addChild(label_);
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
    std::snprintf(buf, sizeof buf, "%.1f fps", elapsed_ > 0 ? static_cast<double>(frames_ / elapsed_) : 0.0);
    text_ = buf;
    label_->setString(text_);
    elapsed_ = 0;
    frames_ = 0;
}
