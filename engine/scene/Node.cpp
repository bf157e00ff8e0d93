// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/Node.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <numbers>

#include "engine/scene/Action.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {
// Keeps the scene tree and carries running state, displayed opacity and colour, and drawing down
// through it. A child joins through insertChild, which keeps children_ sorted by z, then takes its
// parent's displayed values and enters if the parent is running. Leaving goes the other way: exit,
// optional clean-up, then loss of the parent pointer. Actions and timers are handed to the
// director's ActionManager and Scheduler with the node as target, and they run only while the node
// is both running and not paused. World transforms are built by chaining local ones from a node up
// to its root.
uint64_t g_nextArrival = 1;
int g_liveNodes = 0;

Scheduler& scheduler() { return *Director::getInstance()->getScheduler(); }
ActionManager& actions() { return *Director::getInstance()->getActionManager(); }
}  // namespace

Node::Node() { ++g_liveNodes; }

Node::~Node() {
    // The scheduler and the action manager retain what they run, so nothing is pending here;
    // listeners bound to this node hold it unretained and must go.
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    // A child retained elsewhere outlives this node, and its unretained parent_ would otherwise
    // dangle.
    for (Node* child : children_) child->parent_ = nullptr;
    --g_liveNodes;
}

int Node::liveCount() { return g_liveNodes; }

Node* Node::create() {
    auto* n = new Node();
    n->init();
    n->autorelease();
    return n;
}

bool Node::init() { return true; }

// --- tree ----------------------------------------------------------------------------------

void Node::insertChild(Node* child, int localZOrder) {
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = g_nextArrival++;
    // After every sibling of lower or equal z: equal z keeps order of arrival.
    auto pos = std::upper_bound(children_.begin(), children_.end(), localZOrder,
                                [](int z, const Node* n) { return z < n->localZOrder_; });
    // The search needs children_ already sorted and the child not yet in it. With z-orders -1, 0,
    // 0, 2, a new 0 goes in at index 3, after the equal ones and before the 2.
    children_.insert(static_cast<size_t>(pos - children_.begin()), child);
}

void Node::addChild(Node* child) {
    assert(child);
    addChild(child, child->localZOrder_);
}

void Node::addChild(Node* child, int localZOrder) {
    assert(child && "addChild of null");
    assert(child->parent_ == nullptr && "child already added: it has a parent");
    assert(child != this);
    insertChild(child, localZOrder);
    // Set before the two updates below, which read the cascade flags through parent_. onEnter
    // comes last, so an override already sees the parent, the list position and the displayed
    // values.
    child->parent_ = this;
    child->updateDisplayedOpacity(displayedOpacity_);
    child->updateDisplayedColor(displayedColor_);
    if (running_) child->onEnter();
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    assert(child);
    // Stored before the add, because the add may call onEnter at once and that code may look at
    // the tag.
    child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    assert(child);
    child->name_ = name;
    addChild(child, localZOrder);
}

void Node::detachChild(size_t index, bool doCleanup) {
    Node* child = children_[index];
    // Keep it alive through onExit/cleanup even if the container held the last reference.
    RefPtr<Node> keep(child);
    // onExit and cleanup run while parent_ is still set, so overrides can still reach the parent.
    if (running_) child->onExit();
    if (doCleanup) child->cleanup();
    child->parent_ = nullptr;
    // onExit may have reordered the siblings.
    children_.eraseObject(child);
}

void Node::removeChild(Node* child, bool doCleanup) {
    if (!child) return;
    const size_t i = children_.getIndex(child);
    if (i < children_.size()) detachChild(i, doCleanup);
}

void Node::removeChildByTag(int tag, bool doCleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, doCleanup);
}

void Node::removeChildByName(const std::string& name, bool doCleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, doCleanup);
}

void Node::removeAllChildrenWithCleanup(bool doCleanup) {
    RefVector<Node> old;
    // Emptying children_ first means that callbacks see no children here, and that a child added
    // during onExit lands in the new list and is kept. A removeChild call from a callback finds
    // nothing in the list and does nothing. The old list holds its references until the function
    // returns.
    std::swap(old, children_);
    for (Node* child : old) {
        if (running_) child->onExit();
        if (doCleanup) child->cleanup();
        child->parent_ = nullptr;
    }
}

void Node::removeFromParentAndCleanup(bool doCleanup) {
    if (parent_) parent_->removeChild(this, doCleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Null when the topmost node is not a Scene, as in a subtree that is not attached to one.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        // Without a parent there is no list to sort; the value is used when addChild(child) is
        // called later.
        localZOrder_ = z;
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    assert(child && child->parent_ == this);
    // The list may hold the last reference, so the erase could destroy the child before it is
    // inserted again. parent_ and the running state stay untouched, so no onExit or onEnter is
    // called.
    RefPtr<Node> keep(child);
    children_.eraseObject(child);
    insertChild(child, localZOrder);
}

// --- geometry ------------------------------------------------------------------------------

void Node::setContentSize(const Size& size) { contentSize_ = size; }

AffineTransform Node::getNodeToParentTransform() const {
    // parent = T(position) · R · S · T(-anchorInPoints)
    const Vec2 ap = getAnchorPointInPoints();
    const float rad = rotation_ * std::numbers::pi_v<float> / 180.f;
    const float cr = std::cos(rad), sr = std::sin(rad);
    AffineTransform t;
    // Clockwise rotation in a y-up space.
    t.a = cr * scaleX_;
    t.b = -sr * scaleX_;
    t.c = sr * scaleY_;
    t.d = cr * scaleY_;
    // Chooses the translation so that the anchor lands on position_. With rotation 90, scale 1,
    // anchor (50, 0) in points and position (100, 100), a, b, c, d are about 0, -1, 1, 0, giving
    // tx 100 and ty 150; the point (50, 0) then maps to (100, 100).
    t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
    t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // then() applies the left transform first, so the walk must go from the nearest parent
    // outwards. Nothing is cached: each call recomputes the whole chain.
    for (const Node* p = parent_; p; p = p->parent_) t = t.then(p->getNodeToParentTransform());
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Node space starts at the lower-left corner of the content, so subtracting the anchor moves
    // the origin there; convertToWorldSpaceAR adds it back before transforming.
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    // Covers this node's own content size only; children that reach beyond it are not counted.
    return getNodeToParentTransform().applyToRect(Rect(0.f, 0.f, contentSize_.width, contentSize_.height));
}

// --- appearance ----------------------------------------------------------------------------

uint8_t Node::parentDisplayedOpacity() const { return parent_ ? parent_->displayedOpacity_ : 255; }
Color3B Node::parentDisplayedColor() const { return parent_ ? parent_->displayedColor_ : Color3B::kWhite; }

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    updateDisplayedOpacity(parentDisplayedOpacity());
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Only a node that cascades takes its parent's opacity into its own displayed value.
    const unsigned parent = (parent_ && parent_->cascadeOpacity_) ? parentOpacity : 255u;
    // The flag tested above belongs to the parent, not to this node. The division truncates: own
    // 128 under a cascading parent shown at 200 gives 25600 / 255 = 100.
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parent / 255u);
    // Recurses even when this node does not cascade; the children then use 255 as the parent value
    // and show their own opacity.
    for (Node* c : children_) c->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    // This node's own displayed value depends on its parent's flag, so only the levels below need
    // recomputing.
    for (Node* c : children_) c->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Color3B& color) {
    color_ = color;
    updateDisplayedColor(parentDisplayedColor());
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    const Color3B p = (parent_ && parent_->cascadeColor_) ? parentColor : Color3B::kWhite;
    // Each channel is scaled like opacity, so a white parent leaves the colour unchanged and a
    // black one turns it black.
    displayedColor_ = Color3B(static_cast<uint8_t>(color_.r * p.r / 255u), static_cast<uint8_t>(color_.g * p.g / 255u),
                              static_cast<uint8_t>(color_.b * p.b / 255u));
    for (Node* c : children_) c->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    for (Node* c : children_) c->updateDisplayedColor(displayedColor_);
}

// --- lifecycle -----------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are entered: a child added from another child's onEnter is then
    // entered by addChild itself, and the running_ test in the loop keeps it from entering twice.
    running_ = true;
    // A node paused with pause() stays paused on entering; resume() must be called to start its
    // timers and actions.
    if (!paused_) {
        scheduler().resumeTarget(this);
        actions().resumeTarget(this);
    }
    // A copy: a child's onEnter may add or remove siblings.
    const RefVector<Node> children = children_;
    for (Node* c : children)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    // Cleared first, so an action or timer started by a child's onExit on this node is registered
    // as paused.
    running_ = false;
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
    const RefVector<Node> children = children_;
    for (Node* c : children)
        if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    // Iterates over a copy because cleanup is virtual and an override may change the child list;
    // the copy also retains the children meanwhile.
    const RefVector<Node> children = children_;
    for (Node* c : children) c->cleanup();
}

// --- actions -------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    assert(action && "runAction of null");
    // The last argument is the initial paused state, so an action given to a node outside the
    // running scene waits for onEnter.
    actions().addAction(action, this, !running_ || paused_);
    return action;
}

void Node::stopAction(Action* action) { actions().removeAction(action); }
void Node::stopActionByTag(int tag) { actions().removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actions().removeAllActionsByTag(tag, this); }
void Node::stopAllActions() { actions().removeAllActionsFromTarget(this); }
Action* Node::getActionByTag(int tag) const { return actions().getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const { return actions().getNumberOfRunningActionsInTarget(this); }

// --- scheduling ----------------------------------------------------------------------------

void Node::scheduleUpdate(int priority) {
    // The lambda holds a bare pointer to this node, which relies on the scheduler retaining its
    // target while the update is registered.
    scheduler().scheduleUpdate(this, priority, !running_ || paused_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { scheduler().unscheduleUpdate(this); }

void Node::schedule(SchedulerFunc func, const std::string& key, float interval, unsigned repeat, float delay) {
    scheduler().schedule(std::move(func), this, key, interval, repeat, delay, !running_ || paused_);
}

void Node::scheduleOnce(SchedulerFunc func, const std::string& key, float delay) {
    // An interval of 0 and no repeats leave a single call after the delay.
    schedule(std::move(func), key, 0.f, 0, delay);
}

void Node::unschedule(const std::string& key) { scheduler().unschedule(key, this); }
bool Node::isScheduled(const std::string& key) const { return scheduler().isScheduled(key, this); }
void Node::unscheduleAllCallbacks() { scheduler().unscheduleAllForTarget(this); }

void Node::pause() {
    paused_ = true;
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
}

void Node::resume() {
    // On a node that is not running, only the flag changes; onEnter sees it cleared and does the
    // resuming.
    paused_ = false;
    if (running_) {
        scheduler().resumeTarget(this);
        actions().resumeTarget(this);
    }
}

// --- drawing -------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!visible_) return;
    const AffineTransform world = getNodeToParentTransform().then(parentTransform);
    size_t i = 0;
    // Relies on children_ being sorted: the first child with z of 0 or more ends this loop, and i
    // carries on in the loop after draw. Children with z -2, 0 and 3 are drawn as -2, this node,
    // 0, 3.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

}  // namespace eng
