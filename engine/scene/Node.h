// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The scene-graph node: a transform (position, anchor point, content size, scale, rotation),
// opacity and colour with optional cascading to the children, visibility, a tag, a name, a
// user-data slot, and children kept in local z-order.
//
// Ownership: a parent retains its children. Adding a node that already has a parent is a
// programmer error (assertion).
//
// Children order: sorted by local z-order, and for equal z by order of arrival (when they were
// added or last reordered), so equal-z children draw in the order they came. The order is
// kept at all times, so getChildren() is always the drawing order.
//
// Running: a node is running while it is in the running scene's tree. onEnter/onExit are called
// top-down when a subtree joins or leaves a running tree. Timers and actions started on a node
// that is not running are kept paused until it enters; leaving pauses them again. Removal with
// clean-up stops the node's actions and timers (and those of its whole subtree).
//
// Transform: the node's anchor point (fraction of its content size) sits at its position in the
// parent's space; scale and rotation (degrees, clockwise) are about the anchor point.
//
// Overridable: init, the addChild overloads (override all four together), removeChild,
// removeAllChildrenWithCleanup, onEnter, onExit, cleanup, setPosition(const Vec2&),
// setAnchorPoint, setContentSize, setRotation, setVisible, setOpacity, setColor, update, draw
// and visit.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Scheduler.h"

namespace eng {

class Action;
class ActionManager;
class Renderer;
class Scene;

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static Node* create();   // autoreleased
    virtual bool init();
    ~Node() override;

    // --- tree -------------------------------------------------------------------------------
    virtual void addChild(Node* child);   // z = the child's local z-order, its tag and name kept
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void removeChild(Node* child, bool cleanup = true);   // a non-child is ignored
    void removeChildByTag(int tag, bool cleanup = true);           // the first child with the tag
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }

    Node* getChildByTag(int tag) const;                    // the first in drawing order
    Node* getChildByName(const std::string& name) const;
    template <typename T>
    T* getChildByTag(int tag) const { return dynamic_cast<T*>(getChildByTag(tag)); }
    template <typename T>
    T* getChildByName(const std::string& name) const { return dynamic_cast<T*>(getChildByName(name)); }
    const RefVector<Node>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // The scene this node belongs to (walking up), or null.
    Scene* getScene() const;

    void setLocalZOrder(int z);   // moves the node among its siblings (as a fresh arrival)
    int getLocalZOrder() const { return localZOrder_; }
    void reorderChild(Node* child, int localZOrder);

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

    // --- geometry ---------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position) { position_ = position; }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    virtual void setAnchorPoint(const Vec2& anchor) { anchorPoint_ = anchor; }
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const {
        return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float scale) { scaleX_ = scaleY_ = scale; }
    void setScaleX(float scaleX) { scaleX_ = scaleX; }
    void setScaleY(float scaleY) { scaleY_ = scaleY; }
    float getScale() const { return scaleX_; }   // the X scale when the two differ
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // The transform from this node's space to its parent's.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }
    // To the root of the tree this node is in (the scene: design space when it is running).
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point instead of the lower-left corner of the content.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // The content rectangle in the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;

    // --- appearance -------------------------------------------------------------------------
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    // Displayed opacity = own × parent's displayed / 255 when the parent cascades opacity
    // (setCascadeOpacityEnabled on the parent; off by default), otherwise the node's own.
    // Changing an opacity updates the displayed values below it at once.
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    // Same rule per channel for the colour.
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // --- lifecycle --------------------------------------------------------------------------
    bool isRunning() const { return running_; }
    // Subclasses call the base first.
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and timers of this node and its subtree.
    virtual void cleanup();

    // --- actions ----------------------------------------------------------------------------
    Action* runAction(Action* action);   // returns the action
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- scheduling (through the director's scheduler, this node as the target) -------------
    // Per-frame update calling update(dt).
    void scheduleUpdate(int priority = 0);
    void scheduleUpdateWithPriority(int priority) { scheduleUpdate(priority); }
    void unscheduleUpdate();
    virtual void update(float dt) {}
    void schedule(SchedulerFunc func, const std::string& key, float interval = 0.f,
                  unsigned repeat = kRepeatForever, float delay = 0.f);
    void scheduleOnce(SchedulerFunc func, const std::string& key, float delay);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();   // timers and the per-frame update
    // Pauses and resumes this node's timers, update and actions (not its children's).
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- drawing ----------------------------------------------------------------------------
    // Draws this node's own content; `world` maps its node space to design space.
    virtual void draw(Renderer& renderer, const AffineTransform& world) {}
    // Draws the subtree: skips an invisible node and everything below it; children with a
    // negative z-order first, then this node, then the rest, each in children order.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform);

    // For tests and diagnostics: how many nodes are alive.
    static int liveCount();

protected:
    Node();
    // Recomputes displayed opacity/colour from the parent and pushes it down the cascade.
    void updateDisplayedOpacity(uint8_t parentOpacity);
    void updateDisplayedColor(const Color3B& parentColor);

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(size_t index, bool cleanup);
    uint8_t parentDisplayedOpacity() const;
    Color3B parentDisplayedColor() const;

    RefVector<Node> children_;
    Node* parent_ = nullptr;   // not retained
    int localZOrder_ = 0;
    uint64_t orderOfArrival_ = 0;
    int tag_ = kInvalidTag;
    std::string name_;
    void* userData_ = nullptr;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    float rotation_ = 0.f;

    bool visible_ = true;
    uint8_t opacity_ = 255;
    uint8_t displayedOpacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    Color3B displayedColor_;
    bool cascadeColor_ = false;

    bool running_ = false;
    bool paused_ = false;   // pause() by the game, on top of not running
};

}  // namespace eng
