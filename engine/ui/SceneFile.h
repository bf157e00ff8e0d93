// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Our UI scene files (the game names them "*.csb"): a JSON description of a tree of typed
// nodes and an optional timeline of key frames. The format is documented in
// docs/SCENE_FORMAT.md. Parsing is a pure function of the text (fuzzed); SceneLoader builds
// nodes from the result.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

enum class SceneNodeType { Node, Sprite, NineSlice, Text, Button, Image, ScrollView, Emitter, Scene };

// One coordinate pair, each half either in points or in percent of the parent's content size.
struct SceneVec {
    float x = 0, y = 0;
    bool percentX = false, percentY = false;
};

struct SceneEmitterDesc {
    float rate = 10;                 // particles per second
    float life = 1;                  // seconds
    float speed = 50, speedVar = 0;  // points per second
    float angle = 90, angleVar = 0;  // degrees, 90 is up
    float gravityX = 0, gravityY = 0;
    float startSize = 8, endSize = 0;
    uint8_t startColor[4] = {255, 255, 255, 255};
    uint8_t endColor[4] = {255, 255, 255, 0};
    float areaX = 0, areaY = 0;      // particles start anywhere in this box around the origin
    int maxParticles = 100;
};

struct SceneNodeDesc {
    SceneNodeType type = SceneNodeType::Node;
    std::string name;
    int tag = -1;
    int z = 0;
    bool hasPosition = false;
    SceneVec position;
    bool hasSize = false;
    SceneVec size;
    bool hasAnchor = false;
    float anchorX = 0, anchorY = 0;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;              // degrees, clockwise
    bool visible = true;
    uint8_t opacity = 255;
    uint8_t color[3] = {255, 255, 255};
    bool cascadeOpacity = true;
    bool cascadeColor = false;

    // Pictures: files by default, sprite-frame names when pictureSource is "frame".
    bool picturesAreFrames = false;
    std::string picture;             // sprite, nine-slice, image; a button's normal picture
    std::string pressedPicture;      // button
    std::string disabledPicture;     // button
    bool hasCapInsets = false;
    float capInsets[4] = {0, 0, 0, 0};   // x, y, width, height of the stretchable centre

    std::string font;
    float fontSize = 24;
    std::string text;
    int hAlign = 1;                  // 0 left, 1 centre, 2 right (multi-line text)

    bool enabled = true;             // button
    bool swallowTouches = true;      // button, image, scroll view
    bool hasInnerSize = false;       // scroll view
    float innerWidth = 0, innerHeight = 0;
    bool bounce = true;

    SceneEmitterDesc emitter;
    std::string file;                // nested scene file

    std::vector<SceneNodeDesc> children;
};

enum class TimelineProperty { Position, Scale, Rotation, Opacity, Color, Visible };
enum class Ease { Linear, Step, In, Out, InOut };

struct KeyFrame {
    int frame = 0;
    float value[3] = {0, 0, 0};
    Ease ease = Ease::Linear;        // how the values move from this key frame to the next
};

struct TimelineTrack {
    std::string target;              // node name in the file's tree; "" is the root
    TimelineProperty property = TimelineProperty::Position;
    std::vector<KeyFrame> frames;    // sorted by frame, frames unique
};

struct TimelineRange {
    std::string name;
    int start = 0, end = 0;
};

struct TimelineDesc {
    int duration = 0;                // the last frame; frames run 0..duration at 60 per second
    float speed = 1;
    std::vector<TimelineTrack> tracks;
    std::vector<TimelineRange> animations;
};

struct SceneDesc {
    std::vector<std::string> spriteSheets;   // loaded into the sprite-frame cache before building
    SceneNodeDesc root;
    bool hasTimeline = false;
    TimelineDesc timeline;
};

constexpr int kSceneFormatVersion = 1;
constexpr int kMaxSceneDepth = 64;
constexpr int kMaxTimelineFrame = 60 * 60 * 10;   // ten minutes

// False with a reason ("line 3: ...") when the text is not a scene file of our format.
bool parseSceneFile(const char* text, size_t size, SceneDesc& out, std::string& error);

const char* sceneNodeTypeName(SceneNodeType type);

}  // namespace eng
