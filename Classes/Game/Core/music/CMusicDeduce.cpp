// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/CMusicDeduce.h"

#include <string>

#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/DB/CSV/CMusic_Data.h"
#include "engine/base/Log.h"

CMusicDeduce::~CMusicDeduce() {
    clearMusicBuilders();
}

void CMusicDeduce::ParseMusic(int song) {
    CDataManager* data = CDataManager::GetInstance();
    for (int k = 1; k <= kMaxSections; ++k) {
        const int id = song * 100 + k;
        auto* row = static_cast<CMusic_Row*>(data->GetDBRow(DB_MUSIC, std::to_string(id)));
        if (!row) continue;  // sections may be left out; the song plays the ones it has
        if (!KMusicBlockBuilder::IsPlayableBaseBeats(row->getBaseBeats())) {
            eng::logError("music row %d (%s): BaseBeats %g is not a playable number of beats; section left out", id,
                          row->getName().c_str(), static_cast<double>(row->getBaseBeats()));
            continue;
        }

        AddSection(id, row->getBPM(), row->getName(), row->getTouch(), row->getAccompany(), row->getBaseBeats(),
                   row->getAniID(), row->getBridgeAniID());
    }
}

void CMusicDeduce::AddSection(int id, int bpm, const std::string& name, const std::string& touch,
                              const std::string& accompany, float baseBeats, int aniId, int bridgeAniId) {
    auto* builder = new KMusicBlockBuilder();
    // A section that does not parse stays, empty, so the section numbering of the song
    // (tempo and animation changes) does not shift; the parser has logged why.
    builder->ParseMusicBlocks(touch, accompany);
    std::vector<KMusicBlock*> scratch;
    builder->BuildBlockList(scratch, static_cast<int>(baseBeats * 32));

    builder->setBaseBeats(baseBeats);
    builder->setName(name);
    builder->setBPM(bpm);
    builder->setID(id);
    builder->SetAniID(aniId);
    builder->SetBridgeAniID(bridgeAniId);
    name_ = name;
    builders_.push_back(builder);
}

void CMusicDeduce::clearMusicBuilders() {
    for (KMusicBlockBuilder* builder : builders_) delete builder;
    builders_.clear();
}
