// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/ScenePreview.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneLoader.h"

namespace host {

bool showScenePreview(const std::string& file) {
    eng::Director* director = eng::Director::getInstance();
    // A fixed seed makes emitters, and with them every preview run, repeat exactly.
    eng::seedRandom(1);
    eng::Node* root = eng::SceneLoader::createNode(file);
    // Nothing has been handed to the director yet, so a failure here starts no scene.
    if (!root) {
        eng::logError("noteblitz: cannot show the scene file %s", file.c_str());
        return false;
    }
    // The size comes before the layout, so that the children are placed against the visible area.
    root->setContentSize(director->getVisibleSize());
    eng::doLayout(root);
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(root);
    if (eng::SceneLoader::loadDesc(file)->hasTimeline) {
        eng::Timeline* timeline = eng::SceneLoader::createTimeline(file);
        root->runAction(timeline);
        timeline->gotoFrameAndPlay(0, true);
    }
    director->runWithScene(scene);
    return true;
}

}  // namespace host
