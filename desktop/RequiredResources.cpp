// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/RequiredResources.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Base/CSingleton.h"
#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Logic/CLevelManager.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Fonts.h"
#include "engine/ui/SceneFile.h"

namespace host {

// Checks that the game's layouts, fonts and first level are usable, and stops at the first fault
// with a sentence for the user in `error`. checkRequiredResources reads and parses each file of
// this list under the resource root, then hands over to checkFonts. checkPlayableLevel is a
// separate step that looks at loaded data through the level and music managers instead of at
// files, so it belongs after the tables are loaded. `error` is written only on failure.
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
        // For these two statuses the message is built from the path; for the other failures the
        // text that readRegularFile left in `why` is passed on.
        if (status == eng::FileReadStatus::Missing || status == eng::FileReadStatus::ReadError) {
            error = "a file the game needs is missing or unreadable: " + path;
            return false;
        }
        if (status != eng::FileReadStatus::Ok) {
            error = "a file the game needs is damaged: " + why;
            return false;
        }
        // A file can be read in full and still be malformed, so it is parsed here as a trial; the
        // resulting description is thrown away.
        eng::SceneDesc desc;
        if (!eng::parseSceneFile(bytes.data(), bytes.size(), desc, why)) {
            error = "a file the game needs is damaged: " + path + " (" + why + ")";
            return false;
        }
    }
    // Fonts come last, so a bad scene file is reported ahead of a bad font.
    return checkFonts(error);
}

bool checkFonts(std::string& error) {
    // Without its fonts the game would draw no text at all and look fine to itself.
    constexpr size_t kFontFileLimit = size_t{32} << 20;
    const eng::FileUtil& files = eng::FileUtil::instance();
    for (const char* font : {eng::kTextFontFile, eng::kDisplayFontFile}) {
        const std::string path = eng::joinPath(files.resourceRoot(), font);
        std::string bytes, why;
        const eng::FileReadStatus status = eng::readRegularFile(path, kFontFileLimit, bytes, &why);
        std::error_code ec;
        if (status != eng::FileReadStatus::Ok) {
            // `why` can be empty, in which case the general text for the status fills the gap.
            error = "cannot load the font " + path + ": " + (why.empty() ? eng::fileReadStatusText(status) : why);
            if (std::filesystem::is_symlink(path, ec)) {
                const std::string target = std::filesystem::read_symlink(path, ec).string();
                error += "; it is a link to " + target +
                         ", which is not there: copy the game's resources with cp -rL (which copies what links "
                         "point to), not cp -r";
            }
            return false;
        }
        // TrueType (0x00010000 or "true") or OpenType with CFF outlines ("OTTO").
        const bool isFont = bytes.size() >= 4 && (std::memcmp(bytes.data(), "\0\1\0\0", 4) == 0 ||
                                                std::memcmp(bytes.data(), "OTTO", 4) == 0 ||
                                                std::memcmp(bytes.data(), "true", 4) == 0);
        // Only the first four bytes decide. The size test comes first, so a shorter file is
        // rejected before memcmp could read past its end.
        if (!isFont) {
            error = "cannot load the font " + path + ": not a TrueType or OpenType file";
            return false;
        }
    }
    return true;
}

bool checkPlayableLevel(std::string& error) {
    CLevelInfo info;
    // On success `info` holds the level's row, and its id is the song number looked up next.
    if (!CSingleton<CLevelManager>::GetInstance()->LoadLeve(1, info)) {
        error = "the level table (res/DB/level.csv) has no level 1: no level can be played";
        return false;
    }
    // Counts blocks only in sections whose base beats are playable. Two playable sections with 0
    // and 12 blocks give 12 and pass, while 12 blocks in an unplayable section count as 0. A song
    // that does not load also leaves 0, so both cases end in the same message.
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
