// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// UI widgets: the touchable base, buttons, images and text.
//
// A touch-enabled widget claims a touch that begins inside it (and inside every scroll view it
// sits in) and reports began, moved, and then ended when released over it or cancelled when
// released elsewhere; a click follows an ended. Swallowing (on by default) keeps the claimed
// touch from the nodes behind. A widget inside a scroll view also hands its touches to the
// scroll view, so a press on a button can still drag the map; once the drag passes a few
// points the press turns into a scroll and the widget reports cancelled.
//
// Every handler is called with the widget retained, so a handler may remove it.
// Main thread only.
#include <functional>
#include <string>

#include "engine/render/Label.h"
#include "engine/render/PercentLayout.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/EventListener.h"
#include "engine/scene/Node.h"

namespace eng {

class ScrollView;

// The numbering handlers receive: began 0, moved 1, ended 2, cancelled 3.
enum class TouchEventType : int { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };

// Where a widget's pictures come from.
enum class PictureSource { File, Frame };

class Widget : public Node, public PercentLayout {
public:
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    static Widget* create();
    bool init() override;
    ~Widget() override;

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // A disabled widget ignores touches (and a button shows its disabled picture).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    // Whether touches are also handed to the enclosing scroll view (default on).
    void setPropagateTouchEvents(bool propagate) { propagate_ = propagate; }
    bool isPropagateTouchEvents() const { return propagate_; }

    bool isHighlighted() const { return highlighted_; }
    // True when `worldPoint` lies in the content rectangle and inside every enclosing scroll view.
    bool hitTest(const Vec2& worldPoint) const;
    const Vec2& getTouchBeganPosition() const { return touchBegan_; }
    const Vec2& getTouchMovePosition() const { return touchMoved_; }
    const Vec2& getTouchEndPosition() const { return touchEnded_; }

    // Ends the current press with a cancelled event (a scroll view taking the touch over).
    void cancelTouch();

protected:
    Widget() = default;
    virtual void onPressStateChanged() {}
    ScrollView* enclosingScrollView() const;
    void emit(TouchEventType type);

    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event, bool cancelled);

    EventListenerTouchOneByOne* listener_ = nullptr;   // owned by the dispatcher once registered
    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool propagate_ = true;
    bool highlighted_ = false;
    Touch* pressTouch_ = nullptr;   // the touch being followed; not retained (the dispatcher keeps it)
    bool pressCancelled_ = false;
    Vec2 touchBegan_, touchMoved_, touchEnded_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
};

// A button: a normal picture, and optionally a pressed and a disabled one. Its content size is
// the normal picture's unless set; the pictures stretch over it.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "",
                          PictureSource source = PictureSource::File);
    bool init() override;
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      PictureSource source = PictureSource::File);
    void loadTextureNormal(const std::string& name, PictureSource source = PictureSource::File);
    void loadTexturePressed(const std::string& name, PictureSource source = PictureSource::File);
    void loadTextureDisabled(const std::string& name, PictureSource source = PictureSource::File);
    // Cap insets > 0 draw the pictures as nine-slice.
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    Label* getTitleLabel() const { return title_.get(); }

    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    Button() = default;

private:
    RefPtr<SpriteFrame> normal_, pressed_, disabled_;
    Rect capInsets_;
    RefPtr<Label> title_;
};

// A picture as a widget (touch off by default).
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& name, PictureSource source = PictureSource::File);
    void loadTexture(const std::string& name, PictureSource source = PictureSource::File);
    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    SpriteFrame* getSpriteFrame() const { return picture_.get(); }
    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    ImageView() = default;

private:
    RefPtr<SpriteFrame> picture_;
    Rect capInsets_;
};

// Text as a widget: font name and size, colour, string. The content size follows the text.
class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    bool init() override;
    void setString(const std::string& text);
    const std::string& getString() const { return label_->getString(); }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return label_->getFontFile(); }
    void setFontSize(float size);
    float getFontSize() const { return label_->getFontSize(); }
    void setTextColor(const Color4B& color) { label_->setTextColor(color); }
    const Color4B& getTextColor() const { return label_->getTextColor(); }
    void setTextHorizontalAlignment(TextAlign align) { label_->setAlignment(align); }
    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    Text() = default;

private:
    void syncSize();
    RefPtr<Label> label_;
};

// Loads a picture as a frame: a file through the texture cache or a frame from the cache.
SpriteFrame* loadPicture(const std::string& name, PictureSource source);

}  // namespace eng
