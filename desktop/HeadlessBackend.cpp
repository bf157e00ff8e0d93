// The headless backend: no window, no real time. Frames are stepped on a software clock, so a
// run with the same options and input script is the same run every time.
#include "desktop/HostBackend.h"
#include "desktop/RendererSetup.h"

namespace host {

namespace {

class HeadlessBackend : public HostBackend {
public:
    bool init(const HostOptions& options) override { return attachOffscreenRenderer(); }
    void pollEvents(eng::EventDispatcher& queue) override {}   // input comes from the script
    double nextFrameDelta(double interval) override { return interval; }
    void presentFrame() override {}
    void shutdown() override { detachRenderer(); }
    bool wantsQuit() const override { return false; }
};

}  // namespace

std::unique_ptr<HostBackend> createHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace host
