// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/ui/SceneLoader.h"

#include <map>

#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"

namespace eng {

namespace {

// Turns scene files into node trees and timelines. Both entry points, createNode and
// createTimeline, go through loadDesc, which finds, reads and parses a file once and then serves
// it from this map, shared by the whole process and keyed by full path. createNode registers the
// file's sprite sheets and hands the root description to build, which recurses over children and
// nested scene files, applying looks and geometry to a node before its children are made, because
// their percent values need its size. Cached descriptions are const and reference counted, so a
// timeline may still be using one after clearCache.
std::map<std::string, std::shared_ptr<const SceneDesc>>& cache() {
    static std::map<std::string, std::shared_ptr<const SceneDesc>> parsed;
    return parsed;
}

PictureSource sourceOf(const SceneNodeDesc& d) { return d.picturesAreFrames ? PictureSource::Frame : PictureSource::File; }

// Without cap insets in the file this is an empty Rect.
Rect capInsetsOf(const SceneNodeDesc& d) {
    return d.hasCapInsets ? Rect(d.capInsets[0], d.capInsets[1], d.capInsets[2], d.capInsets[3]) : Rect();
}

// A field-by-field copy, so a setting added to SceneEmitterDesc has no effect until it is copied
// here as well.
EmitterConfig emitterConfigOf(const SceneEmitterDesc& e) {
    EmitterConfig c;
    c.rate = e.rate;
    c.life = e.life;
    c.speed = e.speed;
    c.speedVar = e.speedVar;
    c.angle = e.angle;
    c.angleVar = e.angleVar;
    c.gravity = Vec2(e.gravityX, e.gravityY);
    c.startSize = e.startSize;
    c.endSize = e.endSize;
    c.startColor = Color4B(e.startColor[0], e.startColor[1], e.startColor[2], e.startColor[3]);
    c.endColor = Color4B(e.endColor[0], e.endColor[1], e.endColor[2], e.endColor[3]);
    c.area = Size(e.areaX, e.areaY);
    c.maxParticles = e.maxParticles;
    return c;
}

// Stores the percent values and applies them against the parent's size.
void applyGeometry(Node* node, const SceneNodeDesc& d, const Size& parentSize) {
    // Null for nodes that carry no percent layout. They still get the resolved size and position
    // below, but nothing is stored on them for later layout passes.
    PercentLayout* layout = dynamic_cast<PercentLayout*>(node);
    if (d.hasSize) {
        Size size = node->getContentSize();
        // Percent values are fractions here: 0.5 of a parent 400 wide gives 200. Each axis is
        // chosen on its own, so a width in percent can go with a height in points.
        size.width = d.size.percentX ? parentSize.width * d.size.x : d.size.x;
        size.height = d.size.percentY ? parentSize.height * d.size.y : d.size.y;
        // Text and labels don't take a size from the file, though the percent values are still
        // recorded below when the node has a layout.
        if (!dynamic_cast<Text*>(node) && !dynamic_cast<Label*>(node)) node->setContentSize(size);
        if (layout) {
            layout->percentLayout().percentSizeX = d.size.percentX;
            layout->percentLayout().percentSizeY = d.size.percentY;
            layout->percentLayout().sizePercent = Vec2(d.size.x, d.size.y);
        }
    }
    if (d.hasAnchor) node->setAnchorPoint(Vec2(d.anchorX, d.anchorY));
    if (d.hasPosition) {
        node->setPosition(Vec2(d.position.percentX ? parentSize.width * d.position.x : d.position.x,
                               d.position.percentY ? parentSize.height * d.position.y : d.position.y));
        if (layout) {
            layout->percentLayout().percentPositionX = d.position.percentX;
            layout->percentLayout().percentPositionY = d.position.percentY;
            layout->percentLayout().positionPercent = Vec2(d.position.x, d.position.y);
        }
    }
}

// Every value is written, defaults included, unlike the geometry, which is applied only where the
// file gave it. For a nested scene this means the outer description replaces what the nested root
// set, for instance its opacity with 255 when the outer one names none.
void applyLooks(Node* node, const SceneNodeDesc& d) {
    node->setName(d.name);
    node->setTag(d.tag);
    node->setScaleX(d.scaleX);
    node->setScaleY(d.scaleY);
    node->setRotation(d.rotation);
    node->setVisible(d.visible);
    node->setCascadeOpacityEnabled(d.cascadeOpacity);
    node->setCascadeColorEnabled(d.cascadeColor);
    node->setOpacity(d.opacity);
    node->setColor(Color3B(d.color[0], d.color[1], d.color[2]));
}

}  // namespace

// The node comes back autoreleased, so a caller has to add it to a parent or retain it to keep it.
SceneNode* SceneNode::create() {
    auto* node = new SceneNode();
    node->init();
    node->autorelease();
    return node;
}

std::shared_ptr<const SceneDesc> SceneLoader::loadDesc(const std::string& file) {
    const std::string full = FileUtil::instance().fullPathForFilename(file);
    if (full.empty()) {
        logError("scene file %s: no such file", file.c_str());
        return nullptr;
    }
    // The lookup uses the resolved path, so two names that lead to the same file share one
    // description.
    if (auto it = cache().find(full); it != cache().end()) return it->second;
    std::string bytes, error;
    if (readRegularFile(full, kSceneFileLimit, bytes, &error) != FileReadStatus::Ok) {
        logError("scene file %s: cannot read the file: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    // Parsing fills a fresh object that enters the cache only on success. A failed file leaves no
    // entry, so the next request reads it again and logs again.
    auto desc = std::make_shared<SceneDesc>();
    if (!parseSceneFile(bytes.data(), bytes.size(), *desc, error)) {
        logError("scene file %s: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    cache()[full] = desc;
    return desc;
}

// Drops only the cache's own references. Timelines hold theirs, and later loads read the files
// anew.
void SceneLoader::clearCache() { cache().clear(); }

Node* SceneLoader::createNode(const std::string& file) {
    frametrace::Scope t("scene file built", file);
    std::shared_ptr<const SceneDesc> desc = loadDesc(file);
    if (!desc) return nullptr;
    // The sheets have to be registered before build runs, since pictures given as frame names are
    // looked up while the nodes are made.
    for (const std::string& sheet : desc->spriteSheets) SpriteFrameCache::instance().addSpriteFramesWithFile(sheet);
    // The root has no parent yet, so the visible screen size stands in for the parent's size in
    // its percent values.
    return build(desc->root, Director::getInstance()->getVisibleSize(), file, 0);
}

Timeline* SceneLoader::createTimeline(const std::string& file) {
    std::shared_ptr<const SceneDesc> desc = loadDesc(file);
    if (!desc) return nullptr;
    if (!desc->hasTimeline) {
        logError("scene file %s: no timeline", file.c_str());
        return nullptr;
    }
    // The timeline shares the cached description; the alias keeps the whole file alive.
    return Timeline::create(std::shared_ptr<const TimelineDesc>(desc, &desc->timeline));
}

// Creates the node for one description, applies its looks and geometry, then builds its children
// by recursion. parentSize is what percent values are measured against; file serves the error line
// about nesting; nesting counts scene files entered, not tree depth, so it grows only in the Scene
// case.
Node* SceneLoader::build(const SceneNodeDesc& d, const Size& parentSize, const std::string& file, int nesting) {
    Node* node = nullptr;
    Node* container = nullptr;   // where the children go, when not the node itself
    const PictureSource source = sourceOf(d);
    switch (d.type) {
    case SceneNodeType::Node:
        node = SceneNode::create();
        break;
    case SceneNodeType::Sprite: {
        SpriteFrame* frame = d.picture.empty() ? nullptr : loadPicture(d.picture, source);
        // A sprite without a frame is still created, so its children and position keep their place
        // in the tree.
        node = frame ? Sprite::createWithSpriteFrame(frame) : Sprite::create();
        break;
    }
    case SceneNodeType::NineSlice: {
        SpriteFrame* frame = d.picture.empty() ? nullptr : loadPicture(d.picture, source);
        // The nine-slice sprite is made only from a frame; a plain node takes its place otherwise
        // and still receives the geometry and children.
        if (frame) node = NineSliceSprite::createWithSpriteFrame(frame, capInsetsOf(d));
        else node = SceneNode::create();
        break;
    }
    case SceneNodeType::Text: {
        Text* text = Text::create(d.text, d.font, d.fontSize);
        // The cast relies on TextAlign numbering its values as hAlign does: 0 left, 1 centre, 2
        // right.
        text->setTextHorizontalAlignment(static_cast<TextAlign>(d.hAlign));
        node = text;
        break;
    }
    case SceneNodeType::Button: {
        Button* button = Button::create(d.picture, d.pressedPicture, d.disabledPicture, source);
        button->setCapInsets(capInsetsOf(d));
        button->setEnabled(d.enabled);
        button->setSwallowTouches(d.swallowTouches);
        if (!d.text.empty()) button->setTitleText(d.text);
        node = button;
        break;
    }
    case SceneNodeType::Image: {
        ImageView* image = ImageView::create(d.picture, source);
        image->setCapInsets(capInsetsOf(d));
        node = image;
        break;
    }
    case SceneNodeType::ScrollView: {
        ScrollView* scroll = ScrollView::create();
        scroll->setBounceEnabled(d.bounce);
        scroll->setSwallowTouches(d.swallowTouches);
        // Children must go into the inner container, the part that a drag moves.
        container = scroll->getInnerContainer();
        node = scroll;
        break;
    }
    case SceneNodeType::Emitter: {
        ParticleEmitter* emitter = ParticleEmitter::create(emitterConfigOf(d.emitter));
        if (!d.picture.empty()) emitter->setPicture(loadPicture(d.picture, source));
        node = emitter;
        break;
    }
    case SceneNodeType::Scene: {
        std::shared_ptr<const SceneDesc> nested;
        // Bounds files that include themselves, directly or in a circle. The file given to
        // createNode builds at 0, so eight levels below it are loaded and a ninth is logged and
        // becomes an empty node.
        if (nesting >= kMaxNesting) {
            logError("scene file %s: scene files nested deeper than %d at \"%s\"", file.c_str(), kMaxNesting, d.file.c_str());
        } else {
            nested = loadDesc(d.file);
        }
        if (nested) {
            for (const std::string& sheet : nested->spriteSheets) SpriteFrameCache::instance().addSpriteFramesWithFile(sheet);
        }
        // The nested root gets the same parentSize, as it takes this node's place under the same
        // parent. An unreadable file yields a plain node, so the rest of the tree is still built.
        node = nested ? build(nested->root, parentSize, d.file, nesting + 1) : SceneNode::create();
        break;
    }
    }
    applyLooks(node, d);
    // Has to come before the inner size and the children: setInnerContainerSize compares with the
    // view's size, and each child's percent values use this node's final size.
    applyGeometry(node, d, parentSize);
    // Tests the built node rather than d.type, so an inner size also reaches a nested scene whose
    // root is a scroll view.
    if (auto* scroll = dynamic_cast<ScrollView*>(node); scroll && d.hasInnerSize) {
        scroll->setInnerContainerSize(Size(d.innerWidth, d.innerHeight));
        scroll->jumpToTop();
    }
    Node* parent = container ? container : node;
    for (const SceneNodeDesc& child : d.children) {
        // In a scroll view the size is the inner container's: with an inner height of 1000, a
        // child at 0.25 in y lands at 250, whatever the view's height.
        Node* built = build(child, parent->getContentSize(), file, nesting);
        parent->addChild(built, child.z);
    }
    return node;
}

}  // namespace eng
