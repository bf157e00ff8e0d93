// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz in a browser page: the desktop host's options (from the page's address, see
// web/pre.js), its game wiring and its frame loop, with the frame driven by the browser's display
// callback instead of a blocking loop. main() returns at once; the page lives on.
#include <emscripten.h>

#include <emscripten/threading.h>

#include <cstdio>
#include <thread>

#include "Game/Core/music/KWorkletAudioDevice.h"
#include "Game/Engine/GameAppHooks.h"
#include "desktop/Autoplay.h"
#include "desktop/GameWiring.h"
#include "desktop/Host.h"
#include "desktop/HostBackend.h"
#include "desktop/HostOptions.h"
#include "engine/base/Log.h"
#include "desktop/RendererSetup.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Renderer.h"
#include "engine/storage/Settings.h"
#include "web/WebBackend.h"

namespace {

host::HostLoop* g_loop = nullptr;
bool g_firstFrame = true;

// Tells the page the run ended (tests wait for it; the page shows it).
void ended(int status) {
    std::printf("noteblitz: exited with status %d\n", status);
    std::fflush(stdout);
    MAIN_THREAD_EM_ASM({ if (Module.nbExited) Module.nbExited($0); }, status);
}

// The notes' output: the AudioWorklet where the page shares its memory with it (cross-origin
// isolated), so the mixer writes straight into the buffer the browser plays; elsewhere SDL's,
// which copies each period on the main thread. Set before the music manager starts the mixer.
void chooseAudioOutput() {
    if (KWorkletAudioDevice::available()) {
        KAudioDevice::setCurrent(std::make_shared<KWorkletAudioDevice>());
        eng::logNotice("web audio: notes play through the AudioWorklet output");
        return;
    }
    eng::logNotice("web audio: the page is not cross-origin isolated (no SharedArrayBuffer): notes play through SDL's output");
}

// --autoplay=relay in a page: the target is Module.nbRelay, rewritten after every battle frame
// ({seq, row, count, x0, y0, x1, y1, column0, column1, hold, dead}, CSS pixels of the page);
// the driver sets Module.nbRelayPressed to the seq it has touched.
class PageRelay : public host::PressRelay {
public:
    // clang-format off
    void publish(const host::RelayTarget& t) override {
        EM_ASM({
            Module.nbRelay = ({seq: $0, row: $1, count: $2, x0: $3, y0: $4, x1: $5, y1: $6,
                               column0: $7, column1: $8, hold: $9 !== 0, dead: $10 !== 0});
        }, t.seq, t.row, t.count, t.at[0].x, t.at[0].y, t.at[1].x, t.at[1].y, t.column[0], t.column[1],
               t.hold ? 1 : 0, t.dead ? 1 : 0);
    }
    long pressed() const override { return EM_ASM_INT({ return Module.nbRelayPressed | 0; }); }
    // clang-format on
};

int g_status = 0;
long g_frames = 0;

void endedOnMain() { ended(g_status); }

void frame() {
    if (!g_firstFrame) g_loop->waitForNextFrame();
    g_firstFrame = false;
    if (g_loop->runFrame()) {
        // The page's benchmark reads when the first picture was shown, and what each frame drew.
        if (++g_frames == 1) MAIN_THREAD_EM_ASM({ Module.nbFirstFrameMs = performance.now(); });
        return;
    }
    emscripten_cancel_main_loop();
    g_status = g_loop->finish(false);
    host::uninstallGameHooks();
    // The last settings write commits to IndexedDB, which runs on this thread once it returns
    // to the browser: the wait for it is a worker's, and the end is told when it is over.
    std::thread([] {
        eng::Settings::instance().waitForWrites();
        emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, endedOnMain);
    }).detach();
}

}  // namespace

// Draw calls (pictures and rectangles) of the last frame drawn; the benchmark's peer draws as many.
extern "C" EMSCRIPTEN_KEEPALIVE int nb_web_frame_draws() {
    const eng::Renderer* renderer = host::attachedRenderer();
    return renderer ? renderer->lastFrameStats().draws() : 0;
}

int main(int argc, char** argv) {
    host::HostOptions options;
    std::string error;
    if (!host::parseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "noteblitz: %s\n", error.c_str());
        ended(2);
        return 2;
    }
    // The resources are the page's preloaded package; the player's files are in IndexedDB.
    if (options.resDir.empty()) options.resDir = "/assets";
    if (options.homeDir.empty()) options.homeDir = host::kPersistentHome;
    host::applyLogOptions(options);
    host::readStorageState();
    chooseAudioOutput();
    eng::setDurableCommitHook(&host::commitToIndexedDb);
    eng::setDurableCommitThread([] { return emscripten_is_main_browser_thread() != 0; });
    GameAppHooks::setNarrowestFilledRatio(9.f / 21.f);
    host::installGameHooks(options);
    if (options.autoplay == host::HostOptions::Autoplay::Relay)
        host::setPressRelay(std::make_unique<PageRelay>());
    static host::HostLoop loop;
    g_loop = &loop;
    const int status = loop.start(options, host::createWebBackend);
    if (status != host::HostLoop::kRunning) {
        host::uninstallGameHooks();
        ended(status);
        return status;
    }
    // 0 frames a second: the display's own rate (requestAnimationFrame).
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
