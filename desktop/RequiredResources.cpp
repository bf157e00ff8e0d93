#include "desktop/RequiredResources.h"

#include <cstdint>

#include "Base/CSingleton.h"
#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Logic/CLevelManager.h"
#include "engine/platform/FileUtil.h"
#include "engine/ui/SceneFile.h"

namespace host {

const std::vector<std::string>& requiredSceneFiles() {
    // Every screen's layout and the battle's markers; the background animations are content
    // of the animation table and are optional there.
    static const std::vector<std::string> files = {
        "res/UI/UIStartPage/Startup.csb",      "res/UI/UIStartPage/flow.csb",
        "res/UI/UIMaster/Level.csb",           "res/UI/UIBattleMaster/BattleLayer.csb",
        "res/UI/UIBattleMaster/BattleInfo.csb", "res/UI/UIBattleMaster/size_position.csb",
        "res/UI/UIBattleMaster/star.csb",      "res/UI/UIBattleMaster/crazy_circle.csb",
        "res/UI/UIResult/passv4.csb",          "res/UI/UIResult/starv4.csb",
        "res/UI/UIResult/failv4.csb",          "res/dot.csb",
    };
    return files;
}

bool checkRequiredResources(std::string& error) {
    const eng::FileUtil& files = eng::FileUtil::instance();
    for (const std::string& name : requiredSceneFiles()) {
        const std::string path = eng::joinPath(files.resourceRoot(), name);
        std::string bytes;
        std::string why;
        const eng::FileReadStatus status = eng::readRegularFile(path, eng::kSceneFileLimit, bytes, &why);
        if (status == eng::FileReadStatus::Missing || status == eng::FileReadStatus::ReadError) {
            error = "a file the game needs is missing or unreadable: " + path;
            return false;
        }
        if (status != eng::FileReadStatus::Ok) {
            error = "a file the game needs is damaged: " + why;
            return false;
        }
        eng::SceneDesc desc;
        if (!eng::parseSceneFile(bytes.data(), bytes.size(), desc, why)) {
            error = "a file the game needs is damaged: " + path + " (" + why + ")";
            return false;
        }
    }
    return true;
}

bool checkPlayableLevel(std::string& error) {
    CLevelInfo info;
    if (!CSingleton<CLevelManager>::GetInstance()->LoadLeve(1, info)) {
        error = "the level table (res/DB/level.csv) has no level 1: no level can be played";
        return false;
    }
    size_t blocks = 0;
    if (CMusicDeduce* song = CMusicManager::GetInstance()->LoadMusic(info.id)) {
        for (const KMusicBlockBuilder* b : song->GetMusicBuilders())
            if (KMusicBlockBuilder::IsPlayableBaseBeats(b->getBaseBeats())) blocks += b->GetBlocks().size();
    }
    if (blocks == 0) {
        error = "level 1 has no music to play: song " + std::to_string(info.id) +
                " of the music table (res/DB/music.csv) is missing, empty or damaged";
        return false;
    }
    return true;
}

}  // namespace host
