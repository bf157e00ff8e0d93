// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/ui/Widget.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/ui/ScrollView.h"

namespace eng {

// Gives null for an empty name and for a picture that cannot be found, so callers must check
// before using the result. An empty name is the normal way to leave a picture out and logs
// nothing, while a missing sprite frame is logged here.
SpriteFrame* loadPicture(const std::string& name, PictureSource source) {
    if (name.empty()) return nullptr;
    if (source == PictureSource::Frame) {
        SpriteFrame* frame = SpriteFrameCache::instance().getSpriteFrameByName(name);
        if (!frame) logError("widget: no sprite frame \"%s\"", name.c_str());
        return frame;
    }
    Texture* texture = TextureCache::instance().addImage(name);
    return texture ? SpriteFrame::createWithTexture(texture) : nullptr;
}

// --- Widget ---------------------------------------------------------------------------------

Widget* Widget::create() {
    auto* widget = new Widget();
    // init() is virtual, so it has to run on the finished object and not from the constructor.
    // autorelease() then gives up the creator's reference, so a caller that keeps the widget must
    // retain it or add it to a parent.
    widget->init();
    widget->autorelease();
    return widget;
}

bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // The callbacks capture a plain this, which holds no reference and so makes no ownership
    // cycle. Ended and cancelled share one handler, told apart by the last argument.
    listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e, false); };
    listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchEnded(t, e, true); };
    // Registered but disabled, to agree with touchEnabled_ starting false; setTouchEnabled() keeps
    // the flag and the listener in step from here on.
    listener_->setEnabled(false);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
    return true;
}

Widget::~Widget() = default;   // the dispatcher drops listeners bound to a destroyed node

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (listener_) listener_->setEnabled(enabled);
}

void Widget::setSwallowTouches(bool swallow) {
    if (listener_) listener_->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const { return listener_ && listener_->isSwallowTouches(); }

// Finds the nearest scroll view above this widget, not counting the widget itself. The parents are
// walked on each call, so moving the widget in the tree needs no bookkeeping.
ScrollView* Widget::enclosingScrollView() const {
    for (Node* n = getParent(); n; n = n->getParent()) {
        if (auto* scroll = dynamic_cast<ScrollView*>(n)) return scroll;
    }
    return nullptr;
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    const Size size = getContentSize();
    // The point is brought into the widget's own space first, so position, scale and rotation are
    // accounted for. For a 100 by 40 widget, local (50, 20) passes and (120, 20) fails.
    if (!Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(worldPoint))) return false;
    // Parts of the content scrolled out of a scroll view cannot be touched.
    for (Node* n = getParent(); n; n = n->getParent()) {
        if (auto* scroll = dynamic_cast<ScrollView*>(n)) {
            const Size s = scroll->getContentSize();
            if (!Rect(0, 0, s.width, s.height).containsPoint(scroll->convertToNodeSpace(worldPoint))) return false;
        }
    }
    return true;
}

void Widget::emit(TouchEventType type) {
    // The touch callback may drop the last outside reference to this widget, and clickCallback_ is
    // still read after it returns.
    RefPtr<Widget> hold(this);
    if (touchCallback_) touchCallback_(this, type);
    if (type == TouchEventType::Ended && clickCallback_) clickCallback_(this);
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    // One press is followed at a time: while pressTouch_ is set a second finger is refused.
    // Returning false leaves the touch unclaimed. enabled_ is tested only here, so disabling the
    // widget does not end a press already under way.
    if (!touchEnabled_ || !enabled_ || pressTouch_ || !hitTest(touch->getLocation())) return false;
    RefPtr<Widget> hold(this);
    pressTouch_ = touch;
    pressCancelled_ = false;
    touchBegan_ = touchMoved_ = touch->getLocation();
    highlighted_ = true;
    onPressStateChanged();
    emit(TouchEventType::Began);
    // The handler runs before the scroll view hears of the touch, and the scroll view is looked up
    // afterwards, so it reflects any change of parent the handler made.
    if (propagate_) {
        if (ScrollView* scroll = enclosingScrollView()) scroll->interceptTouch(TouchPhase::Began, this, touch);
    }
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    if (touch != pressTouch_) return;
    RefPtr<Widget> hold(this);
    touchMoved_ = touch->getLocation();
    if (!pressCancelled_) {
        const bool inside = hitTest(touchMoved_);
        // Acts only when the finger crosses the edge: sliding off clears the highlight and sliding
        // back restores it, while Moved is reported on both sides.
        if (inside != highlighted_) {
            highlighted_ = inside;
            onPressStateChanged();
        }
        emit(TouchEventType::Moved);
    }
    // Outside the pressCancelled_ test on purpose: after the scroll view takes the press over, the
    // widget's handlers go quiet but the scroll view still needs the moves to follow the drag.
    if (propagate_) {
        if (ScrollView* scroll = enclosingScrollView()) scroll->interceptTouch(TouchPhase::Moved, this, touch);
    }
}

void Widget::onTouchEnded(Touch* touch, Event*, bool cancelled) {
    if (touch != pressTouch_) return;
    RefPtr<Widget> hold(this);
    touchEnded_ = touch->getLocation();
    // This and the next line read the press state before it is reset below. The reset comes before
    // any handler runs, so a handler finds no press in progress.
    const bool wasCancelled = pressCancelled_;
    // Both tests must hold. If the last move was outside, highlighted_ is false and the press ends
    // as Cancelled, even when the release point itself is inside.
    const bool over = highlighted_ && hitTest(touchEnded_);
    pressTouch_ = nullptr;
    pressCancelled_ = false;
    if (highlighted_) {
        highlighted_ = false;
        onPressStateChanged();
    }
    // A press ended earlier by cancelTouch() has already reported Cancelled, so nothing is sent
    // twice.
    if (!wasCancelled) emit(!cancelled && over ? TouchEventType::Ended : TouchEventType::Cancelled);
    if (propagate_) {
        if (ScrollView* scroll = enclosingScrollView()) {
            scroll->interceptTouch(cancelled ? TouchPhase::Cancelled : TouchPhase::Ended, this, touch);
        }
    }
}

void Widget::cancelTouch() {
    if (!pressTouch_ || pressCancelled_) return;
    RefPtr<Widget> hold(this);
    // Set before the handlers run, so a nested cancelTouch() returns at once. pressTouch_ stays
    // set so that later moves and the release still match and reach the scroll view.
    pressCancelled_ = true;
    if (highlighted_) {
        highlighted_ = false;
        onPressStateChanged();
    }
    emit(TouchEventType::Cancelled);
}

// --- Button ---------------------------------------------------------------------------------

Button* Button::create() {
    auto* button = new Button();
    button->init();
    button->autorelease();
    return button;
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       PictureSource source) {
    Button* button = create();
    button->loadTextures(normal, pressed, disabled, source);
    return button;
}

bool Button::init() {
    if (!Widget::init()) return false;
    // Must follow Widget::init(), which creates the listener and leaves it disabled; set earlier,
    // the flag would say on while the listener stayed off.
    setTouchEnabled(true);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          PictureSource source) {
    loadTextureNormal(normal, source);
    loadTexturePressed(pressed, source);
    loadTextureDisabled(disabled, source);
}

void Button::loadTextureNormal(const std::string& name, PictureSource source) {
    normal_ = loadPicture(name, source);
    // Replaces any size set before, so a custom size must be set after loading. A failed load
    // keeps the old size but leaves no normal picture.
    if (normal_) setContentSize(normal_->getOriginalSize());
}

void Button::loadTexturePressed(const std::string& name, PictureSource source) { pressed_ = loadPicture(name, source); }

void Button::loadTextureDisabled(const std::string& name, PictureSource source) { disabled_ = loadPicture(name, source); }

void Button::setTitleText(const std::string& text) {
    // The label is made on first use and then kept, so styling applied through getTitleLabel()
    // survives a change of text.
    if (!title_) title_ = Label::createWithTTF(text, "", 24);
    title_->setString(text);
}

std::string Button::getTitleText() const { return title_ ? title_->getString() : std::string(); }

void Button::draw(Renderer& renderer, const AffineTransform& world) {
    SpriteFrame* frame = normal_.get();
    // Disabled wins over pressed, and a state without its own picture falls back to the normal
    // one.
    if (!isEnabled() && disabled_) frame = disabled_.get();
    else if (isHighlighted() && pressed_) frame = pressed_.get();
    const Color4B color = displayedColorOf(*this);
    const Size size = getContentSize();
    if (frame) {
        // Both inset sides must be positive; a zero width or height gives a plain stretch.
        if (capInsets_.size.width > 0 && capInsets_.size.height > 0) {
            drawNineSlice(renderer, world, frame->region(), capInsets_, size, color);
        } else {
            drawSpriteFrame(renderer, world, *frame, size, color);
        }
    }
    if (title_ && !title_->getString().empty()) {
        // The title is centred on the button and drawn with the button's colour and opacity.
        const Size t = title_->getContentSize();
        title_->setColor(getDisplayedColor());
        title_->setOpacity(getDisplayedOpacity());
        // On a 200 by 60 button an 80 by 20 title is shifted by (60, 20) in button space, then
        // placed by the button's transform. A title wider than the button gets a negative shift
        // and overhangs both sides equally.
        title_->draw(renderer, AffineTransform::translation((size.width - t.width) / 2, (size.height - t.height) / 2).then(world));
    }
}

// --- ImageView ------------------------------------------------------------------------------

ImageView* ImageView::create() {
    auto* image = new ImageView();
    image->init();
    image->autorelease();
    return image;
}

ImageView* ImageView::create(const std::string& name, PictureSource source) {
    ImageView* image = create();
    image->loadTexture(name, source);
    return image;
}

void ImageView::loadTexture(const std::string& name, PictureSource source) {
    picture_ = loadPicture(name, source);
    if (picture_) setContentSize(picture_->getOriginalSize());
}

void ImageView::draw(Renderer& renderer, const AffineTransform& world) {
    if (!picture_) return;
    if (capInsets_.size.width > 0 && capInsets_.size.height > 0) {
        drawNineSlice(renderer, world, picture_->region(), capInsets_, getContentSize(), displayedColorOf(*this));
    } else {
        drawSpriteFrame(renderer, world, *picture_, getContentSize(), displayedColorOf(*this));
    }
}

// --- Text -----------------------------------------------------------------------------------

Text* Text::create() {
    auto* text = new Text();
    text->init();
    text->autorelease();
    return text;
}

Text* Text::create(const std::string& string, const std::string& fontName, float fontSize) {
    Text* text = create();
    // Font and size go straight to the label, so the content size is computed once, by
    // setString().
    text->label_->setFontFile(fontName);
    text->label_->setFontSize(fontSize);
    text->setString(string);
    return text;
}

bool Text::init() {
    if (!Widget::init()) return false;
    // Created here because the other members use label_ without a null check.
    label_ = Label::createWithTTF("", "", 24);
    syncSize();
    return true;
}

void Text::setString(const std::string& text) {
    label_->setString(text);
    syncSize();
}

void Text::setFontName(const std::string& fontName) {
    label_->setFontFile(fontName);
    syncSize();
}

void Text::setFontSize(float size) {
    label_->setFontSize(size);
    syncSize();
}

// Must follow each change that alters the text's extent, since hitTest() and layout work from the
// content size, not the label.
void Text::syncSize() { setContentSize(label_->getContentSize()); }

void Text::draw(Renderer& renderer, const AffineTransform& world) {
    // The label is drawn by hand and not as a child, so the widget's colour and opacity are copied
    // to it on every draw.
    label_->setColor(getDisplayedColor());
    label_->setOpacity(getDisplayedOpacity());
    label_->draw(renderer, world);
}

}  // namespace eng
