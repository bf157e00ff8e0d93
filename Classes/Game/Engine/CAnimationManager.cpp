// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Engine/CAnimationManager.h"

#include "Base/Xstring.h"
#include "Game/DB/CSV/CAnimation_Data.h"
#include "Game/DB/CSV/CDataManager.h"
#include "engine/base/Log.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Timeline.h"

namespace {

// The size every animation scene file is drawn for.
constexpr float kDesignWidth = 270.f;
constexpr float kDesignHeight = 480.f;

}  // namespace

// Copies each value, so the info keeps no pointer to the row it was built from.
AniEffectInfo::AniEffectInfo(const CAnimation_Row& row)
    : m_id(row.getId()),
      m_animation(row.getAnimation()),
      m_time(row.getTime()),
      m_length(row.getLength()),
      m_level(row.getLevel()),
      m_levelMin(row.getLevelMin()),
      m_levelMax(row.getLevelMax()),
      m_upgradeTime(row.getUpgradeTime()),
      m_upgradeLevel(row.getUpgradeLevel()),
      m_colorR(row.getColorR()),
      m_colorG(row.getColorG()),
      m_colorB(row.getColorB()) {}

CAnimationManager::CAnimationManager() = default;

// Takes loops that are still kept off their parents; the retained references guarantee that the
// nodes still exist here.
CAnimationManager::~CAnimationManager() {
    for (auto& [id, node] : m_playing) node->removeFromParentAndCleanup(true);
}

// The returned pointer stays valid for the manager's lifetime, because entries are never erased
// from m_cache. A missing id is not remembered, so each request for it searches the table again.
AniEffectInfo* CAnimationManager::GetAnimation(int id) {
    auto cached = m_cache.find(id);
    if (cached != m_cache.end()) return cached->second.get();
    auto* row = dynamic_cast<CAnimation_Row*>(
        CDataManager::GetInstance()->GetDBRow(DB_ANIMATION, Xstring::NumtoStr(id)));
    if (!row) return nullptr;
    auto info = std::make_unique<AniEffectInfo>(*row);
    AniEffectInfo* result = info.get();
    m_cache.emplace(id, std::move(info));
    return result;
}

// The early null returns come before any change to the scene or m_playing, so a failed load leaves
// the current loop of that id running.
eng::Node* CAnimationManager::PlayerAnimation(eng::Node* parent, int id, bool loop) {
    eng::logInfo("-----Animation Load: %d, %d", id, loop ? 1 : 0);
    if (!parent) return nullptr;
    AniEffectInfo* info = GetAnimation(id);
    if (!info) return nullptr;
    eng::Node* node = eng::SceneLoader::createNode(info->GetAni());
    if (!node) return nullptr;  // the loader has logged the file and the fault

    const eng::Size win = eng::Director::getInstance()->getWinSize();
    node->setPosition(win.width / 2, win.height / 2);
    node->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    // Each axis is scaled on its own: a 540 x 1200 window gives 2 across and 2.5 down, so the
    // picture may be distorted but fills the window.
    node->setScaleX(win.width / kDesignWidth);
    node->setScaleY(win.height / kDesignHeight);
    parent->addChild(node);

    // A file without a timeline still shows its still picture.
    auto desc = eng::SceneLoader::loadDesc(info->GetAni());
    eng::Timeline* timeline =
        desc && desc->hasTimeline ? eng::SceneLoader::createTimeline(info->GetAni()) : nullptr;
    if (timeline) {
        node->runAction(timeline);
        if (!loop) {
            // Removal is deferred to an action: the callback runs inside the timeline's own step.
            timeline->setLastFrameCallFunc([node] { node->runAction(eng::RemoveSelf::create()); });
        }
        timeline->gotoFrameAndPlay(0, loop);
    }

    if (loop) {
        // The old loop has to be removed first. Assigning over its entry would only drop the
        // reference kept here and leave the old node drawing under its parent.
        StopAnimation(id);
        m_playing[id] = node;
    }
    return node;
}

void CAnimationManager::StopAnimation(int id) {
    auto it = m_playing.find(id);
    if (it == m_playing.end()) return;
    // Moving the reference out keeps the node alive after the entry is erased, until this function
    // returns.
    eng::RefPtr<eng::Node> node = std::move(it->second);
    m_playing.erase(it);
    node->removeFromParentAndCleanup(true);
    eng::logInfo("+++++++Animation unLoad: %d,", id);
}

eng::Node* CAnimationManager::GetPlaying(int id) const {
    auto it = m_playing.find(id);
    // The caller gets a plain pointer; it must retain the node itself to use it after the loop is
    // stopped or replaced.
    return it == m_playing.end() ? nullptr : it->second.get();
}
