// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Builds nodes and timelines from scene files (see SceneFile.h and docs/SCENE_FORMAT.md).
//
// createNode returns the file's tree, autoreleased: plain nodes, sprites, nine-slice sprites,
// text, buttons, images, scroll views (children in the inner container), emitters and nested
// scene files. Percent positions and sizes are resolved against the parent at once and kept
// for later layout passes (doLayout). A file that cannot be read or parsed gives null and one
// error line naming the file and the fault; a missing picture inside a readable file is logged
// and leaves that node without its picture.
//
// Parsed files are cached by full path. Main thread only.
#include <memory>
#include <string>

#include "engine/render/PercentLayout.h"
#include "engine/scene/Node.h"
#include "engine/ui/SceneFile.h"
#include "engine/ui/Timeline.h"

namespace eng {

// The plain node of scene files (a container that can carry percent layout).
class SceneNode : public Node, public PercentLayout {
public:
    static SceneNode* create();

protected:
    SceneNode() = default;
};

class SceneLoader {
public:
    static Node* createNode(const std::string& file);
    // The file's timeline, autoreleased, ready to run on the node made from the same file;
    // null (logged) when the file has none or cannot be read.
    static Timeline* createTimeline(const std::string& file);
    // The parsed file, or null (logged).
    static std::shared_ptr<const SceneDesc> loadDesc(const std::string& file);
    static void clearCache();

    static constexpr int kMaxNesting = 8;   // scene files inside scene files

private:
    static Node* build(const SceneNodeDesc& desc, const Size& parentSize, const std::string& file, int nesting);
};

}  // namespace eng
