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

        auto* builder = new KMusicBlockBuilder();
        // A section that does not parse stays, empty, so the section numbering of the song
        // (tempo and animation changes) does not shift; the parser has logged why.
        builder->ParseMusicBlocks(row->getTouch(), row->getAccompany());
        std::vector<KMusicBlock*> scratch;
        builder->BuildBlockList(scratch, static_cast<int>(row->getBaseBeats() * 32));

        builder->setBaseBeats(row->getBaseBeats());
        builder->setName(row->getName());
        builder->setBPM(row->getBPM());
        builder->setID(id);
        builder->SetAniID(row->getAniID());
        builder->SetBridgeAniID(row->getBridgeAniID());
        name_ = row->getName();
        builders_.push_back(builder);
    }
}

void CMusicDeduce::clearMusicBuilders() {
    for (KMusicBlockBuilder* builder : builders_) delete builder;
    builders_.clear();
}
