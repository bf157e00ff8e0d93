// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The device rule file on arbitrary bytes. Whatever loads, the chosen rule must be the first of
// the best scores, and a rule's score is either 0 or its full criteria mask.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Game/Core/music/KPhoneConfig.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        eng::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;

    KPhoneConfig cfg;
    if (!cfg.load(std::string(reinterpret_cast<const char*>(data), size))) return 0;

    // Identities taken from the rules themselves, so matches actually happen.
    for (const auto& probe : cfg.getItems()) {
        std::string model = probe->getModels().empty() ? "" : probe->getModels().front();
        std::string device = probe->getDevices().empty() ? "" : probe->getDevices().front();
        const KPhoneCfgItem* chosen = cfg.FindCfg(model, device, "", 0);
        int best = 0;
        const KPhoneCfgItem* first = nullptr;
        for (const auto& item : cfg.getItems()) {
            int score = item->Match(model, device, "", 0);
            if (score != 0 && score != item->getMask()) std::abort();
            if (score > best) {
                best = score;
                first = item.get();
            }
        }
        if (chosen != first) std::abort();
    }
    return 0;
}
