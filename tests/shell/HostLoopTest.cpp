// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The host loop's own parts: the window's deadline clock, frame statistics, the input script's
// key and focus events, and the options of the frames, autoplay and version block.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "desktop/FrameClock.h"
#include "desktop/FrameStats.h"
#include "desktop/HostBackend.h"
#include "desktop/HostOptions.h"
#include "desktop/InputScript.h"
#include "desktop/SdlInput.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/scene/KeyNames.h"

namespace {

using host::FrameClock;

// Drives the parts of the host's loop by hand, with made-up tick counts, frame times, scripts, SDL
// events and command lines, and checks what comes out. The clock takes the starts of frames and
// hands out deadlines. Script text is parsed into events, which a player feeds frame by frame to a
// backend or to the engine's event queue, and a dispatch carries them from there to listeners. The
// last test opens a window backend and pushes a touch from a second thread. The queue belongs to
// the one shared Director, so the key and window tests reset it before they end.
TEST(FrameClock, SixtyFramesASecondWithoutDriftAtAnyCounterFrequency) {
    // A nanosecond counter, the old 1.19 MHz timer, and a frequency 1/60 s is no whole number of.
    for (uint64_t frequency : {1000000000ull, 1193182ull, 10000007ull}) {
        // None of the three frequencies divides evenly by 60. At 10000007 Hz a frame is 166666.78
        // ticks, so a clock that dropped the fraction would fall about 4700 ticks behind over 6001
        // frames, far more than the one tick allowed below.
        FrameClock clock(frequency, 1.0 / 60);
        // A start other than zero shows that deadlines are counted from the given tick and not
        // from the counter's own zero.
        clock.start(5000);
        // Frames wake a little after their deadlines, as a real wait does.
        for (int n = 0; n < 6000; ++n) clock.frameStarted(clock.nextDeadline() + frequency / 5000);
        // The lateness fed in above is 0.2 ms a frame. If it leaked into the schedule it would add
        // up to 1.2 s after 6000 frames; staying within one tick means the deadlines follow from
        // the start alone.
        EXPECT_NEAR(static_cast<double>(clock.nextDeadline() - 5000),
                    6001.0 * static_cast<double>(frequency) / 60, 1.0)
            << "frame 6001 due 6001/60 s after the start, frequency " << frequency;
    }
}

// At 100 ticks a frame the border between absorbing and restarting can be read off the numbers. A
// start 70 or 100 ticks late returns false and the deadline moves on by 100; a start 700 ticks
// late returns true and the schedule counts again from that tick.
TEST(FrameClock, ALateFrameIsAbsorbedAndAStallRestartsTheSchedule) {
    const uint64_t f = 6000;  // 100 ticks a frame
    FrameClock clock(f, 1.0 / 60);
    clock.start(0);
    ASSERT_EQ(clock.nextDeadline(), 100u);
    EXPECT_FALSE(clock.frameStarted(170)) << "70 % of a frame late";
    EXPECT_EQ(clock.nextDeadline(), 200u) << "the next frame keeps its deadline: the average stays 60";
    EXPECT_FALSE(clock.frameStarted(300)) << "exactly one frame late";
    // 300 is the very tick at which the last frame started, so the next frame is due at once. That
    // is how a full frame of lateness is made up.
    EXPECT_EQ(clock.nextDeadline(), 300u);
    EXPECT_TRUE(clock.frameStarted(1000)) << "seven frames late: a stall";
    EXPECT_EQ(clock.nextDeadline(), 1100u) << "one interval from now, no burst of frames to catch up";
}

// Both recorders get the same 100 times and differ in their grace. The interval is 16.667 ms, so
// with 1 ms of grace the limit is 17.667 ms: 17.4 and 17.6 pass, 20 and 40 are late. With no grace
// the limit is the interval itself and the four slow frames count.
TEST(FrameStats, QuantilesAndLateFrames) {
    host::FrameStats paced(1.0 / 60, 0.001);
    host::FrameStats unthrottled(1.0 / 60, 0.0);
    for (int i = 0; i < 96; ++i) paced.record(0.0166), unthrottled.record(0.0166);
    for (double t : {0.0174, 0.0176, 0.020, 0.040}) paced.record(t), unthrottled.record(t);
    const host::FrameSummary s = paced.summary();
    EXPECT_EQ(s.frames, 100);
    EXPECT_NEAR(s.p50Ms, 16.6, 1e-9);
    EXPECT_NEAR(s.p99Ms, 20.0, 1e-9) << "the 99th of 100 frames";
    EXPECT_NEAR(s.maxMs, 40.0, 1e-9);
    EXPECT_EQ(s.late, 2) << "under 1 ms over is within a paced frame's grace";
    EXPECT_EQ(unthrottled.summary().late, 4);
    EXPECT_NEAR(s.fps, 100 / (96 * 0.0166 + 0.0174 + 0.0176 + 0.020 + 0.040), 1e-9);
    // The times add up to 96 * 0.0166 + 0.095 = 1.6886 s, printed as 1.689, and 100 / 1.6886 is
    // about 59.22. The pattern leaves the last two digits of fps open and fixes the rest of the
    // line.
    EXPECT_TRUE(std::regex_match(paced.line(),
                                 std::regex("frames=100 seconds=1\\.689 fps=59\\.2\\d\\d p50_ms=16\\.600 "
                                            "p99_ms=20\\.000 max_ms=40\\.000 late=2")))
        << paced.line();
    // Without frames there is no time to divide by and no sample to pick a quantile from, so the
    // line has to show zeros and not nan.
    EXPECT_EQ(host::FrameStats(1.0 / 60, 0).line(),
              "frames=0 seconds=0.000 fps=0.000 p50_ms=0.000 p99_ms=0.000 max_ms=0.000 late=0");
}

// A backend that records what the script hands it.
class ScriptSink : public host::HostBackend {
public:
    bool init(const host::HostOptions&) override { return true; }
    void pollEvents(eng::EventDispatcher&) override {}
    // Keeps the type and the key symbol and queues nothing, so a key that comes this way leaves
    // the dispatcher's queue untouched. The test relies on that when it checks queuedCount.
    void handleEvent(const SDL_Event& e, eng::EventDispatcher&) override {
        keys.emplace_back(e.type, e.key.keysym.sym);
    }
    double waitForNextFrame(eng::EventDispatcher&, double interval) override { return interval; }
    void presentFrame() override {}
    void setBackground(bool background) override { focus.push_back(background); }
    void shutdown() override {}
    bool wantsQuit() const override { return false; }
    bool paced() const override { return false; }
    eng::Vec2 designToWindow(const eng::Vec2& d) const override { return d; }
    eng::Size windowSize() const override { return {640, 960}; }
    Uint32 windowId() const override { return 0; }
    std::vector<std::pair<Uint32, SDL_Keycode>> keys;
    // One entry for a focus change, true for background and false for foreground, in the order
    // they came.
    std::vector<bool> focus;
};

// A script line can leave the player in two ways. Named keys and focus changes go to the backend,
// the keys as SDL events, while a line with a numeric engine key code goes to the dispatcher's
// queue. Frame 8 stands before frame 7 in the text, and both lines must still be played.
TEST(InputScript, KeyPressesAndFocusChangesReachTheBackend) {
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(
        host::parseInputScript("3 press D\n4 release D\n5 press Escape\n5 release Left Shift  # two words\n"
                               "6 background\n8 foreground\n7 key 6\n",
                               "s", events, error))
        << error;
    host::InputScriptPlayer player(std::move(events));
    ScriptSink sink;
    eng::EventDispatcher& queue = *eng::Director::getInstance()->getEventDispatcher();
    // Frames 0 to 9 run past the last scripted frame, 8, so the player has nothing left and
    // finished() must be true.
    for (long frame = 0; frame < 10; ++frame) player.queueFrame(frame, queue, &sink);
    const std::vector<std::pair<Uint32, SDL_Keycode>> keys = {
        {SDL_KEYDOWN, SDLK_d}, {SDL_KEYUP, SDLK_d}, {SDL_KEYDOWN, SDLK_ESCAPE}, {SDL_KEYUP, SDLK_LSHIFT}};
    EXPECT_EQ(sink.keys, keys);
    EXPECT_EQ(sink.focus, (std::vector<bool>{true, false}));
    EXPECT_EQ(queue.queuedCount(), 1u) << "the engine key code stays a queued key release";
    queue.cancelAllTouches();
    EXPECT_TRUE(player.finished());
}

TEST(SdlInputKeys, EscapeIsAKeyOfItsOwnAndBackspaceAndTheControllersBackAreTheBackKey) {
    eng::Director::getInstance()->reset();
    eng::EventDispatcher& queue = *eng::Director::getInstance()->getEventDispatcher();
    std::vector<eng::KeyCode> got;
    auto* listener = eng::EventListenerKeyboard::create();
    // Holds got by reference, so the listener must not be called after this test has returned.
    listener->onKeyPressed = [&got](eng::KeyCode key, eng::Event*) { got.push_back(key); };
    queue.addEventListenerWithFixedPriority(listener, 1);
    host::SdlInput input;
    struct Case {
        const char* name;
        SDL_Event event;
        eng::KeyCode expected;
    };
    auto keyDown = [](SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        return e;
    };
    // SDL_Event is a union, so the button goes into cbutton where the key cases fill key, and type
    // tells the reader which member counts.
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_BACK;
    const Case cases[] = {
        {"Escape", keyDown(SDLK_ESCAPE), eng::keyCodeForName("Escape")},
        {"Backspace", keyDown(SDLK_BACKSPACE), eng::kKeyBack},
        {"AC Back", keyDown(SDLK_AC_BACK), eng::kKeyBack},
        {"the controller's Back", pad, eng::kKeyBack},
    };
    for (const Case& c : cases) {
        // Clearing got lets the comparison below demand exactly one press: a missing key fails it,
        // and so does a second one.
        got.clear();
        ASSERT_TRUE(input.handle(c.event, queue)) << c.name;
        // Delivers what handle() left on the queue, so the check of got has to come after it.
        queue.dispatchQueued();
        EXPECT_EQ(got, std::vector<eng::KeyCode>{c.expected}) << c.name;
    }
    eng::Director::getInstance()->reset();
}

TEST(InputScript, BadKeyAndFocusLinesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 press\n", "s:1: expected: FRAME press KEY"},
        {"1 down 1 2 3\n2 press NoSuchKey\n", "s:2: unknown key name \"NoSuchKey\""},
        {"1 background now\n", "s:1: expected: FRAME background"},
        {"1 tap 1 2 3\n", "s:1: unknown event kind \"tap\""},
    };
    for (const auto& [text, message] : cases) {
        std::vector<host::ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(host::parseInputScript(text, "s", events, error)) << text;
        // rfind with position 0 can match at the start alone, which makes this a prefix test; more
        // text may follow the message.
        EXPECT_EQ(error.rfind(message, 0), 0u) << "got \"" << error << "\" for " << text;
    }
}

TEST(HostOptions, FramesAutoplayAndVersionOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // null: accepted
    };
    // The input for --autoplay is taken after an equals sign: --autoplay=relay is accepted, while
    // in "--autoplay relay" the second word is read as an option of its own and refused. Options
    // such as --level and --reports take their value either way. --size depends on --headless and
    // --level on --autoplay, and they are refused without them.
    const Case cases[] = {
        {{"--headless", "--size", "720x1200"}, nullptr},
        {{"--autoplay", "--level", "3"}, nullptr},
        {{"--autoplay=touch", "--level=999"}, nullptr},
        {{"--autoplay=keys", "--level", "2"}, nullptr},
        {{"--autoplay=relay", "--level", "2"}, nullptr},
        {{"--autoplay=relay", "--play", "song.csv", "--speed", "0.5"}, nullptr},
        {{"--autoplay", "relay"}, "unknown option \"relay\""},
        {{"-v", "--log-level", "warn", "--window", "460x690", "--fullscreen"}, nullptr},
        {{"--window", "460"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "50x50"}, "--window needs WIDTHxHEIGHT"},
        {{"--log-level", "loud"}, "--log-level needs debug, info, warn or error"},
        {{"--autoplay-all", "--stats"}, nullptr},
        {{"--version"}, nullptr},
        {{"--size", "720x1200"}, "--size sets the headless frame size; it needs --headless"},
        {{"--headless", "--size", "720"}, "--size needs WIDTHxHEIGHT"},
        {{"--headless", "--size", "8x8"}, "--size needs WIDTHxHEIGHT"},
        {{"--level", "2"}, "--level chooses the level --autoplay plays; it needs --autoplay"},
        {{"--autoplay", "--level", "0"}, "--level needs a level number"},
        {{"--autoplay=mouse"}, "--autoplay=mouse: unknown input"},
        {{"--stats=1"}, "--stats takes no value"},
        {{"--reports", "on"}, nullptr},
        {{"--reports=off", "--headless", "--"}, nullptr},
        {{"--reports", "maybe"}, "--reports needs on or off"},
        {{"--headless", "--", "--frames"}, "unexpected argument \"--frames\" after --"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"noteblitz"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<char*> raw;
        // The pointers lead into the strings of argv, so argv must neither grow nor go away before
        // the parser is done. A short string may keep its characters inside the string object,
        // which moves when the vector grows.
        for (std::string& a : argv) raw.push_back(a.data());
        // Options start fresh for a case, since a value left from the one before could satisfy a
        // check such as --level needing --autoplay.
        host::HostOptions options;
        std::string error;
        const bool ok = host::parseHostOptions(static_cast<int>(raw.size()), raw.data(), options, error);
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        if (!c.error) {
            EXPECT_TRUE(ok) << line << ": " << error;
        } else {
            EXPECT_FALSE(ok) << line;
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << line << ": " << error;
        }
    }
    host::HostOptions o;
    std::string error;
    // No plain --autoplay is given here. --autoplay-all has to meet the condition of --level by
    // itself, so it sets the autoplay input as well as its own flag.
    std::vector<std::string> argv = {"noteblitz",      "--headless", "--size", "720x1200",
                                     "--autoplay-all", "--level",    "4"};
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    ASSERT_TRUE(host::parseHostOptions(static_cast<int>(raw.size()), raw.data(), o, error)) << error;
    EXPECT_EQ(o.sizeWidth, 720);
    EXPECT_EQ(o.sizeHeight, 1200);
    EXPECT_EQ(o.autoplay, host::HostOptions::Autoplay::Touches) << "--autoplay-all plays by itself";
    EXPECT_TRUE(o.autoplayAll);
    EXPECT_EQ(o.level, 4);

    std::vector<std::string> relayArgv = {"noteblitz", "--autoplay=relay"};
    std::vector<char*> relayRaw;
    for (std::string& a : relayArgv) relayRaw.push_back(a.data());
    host::HostOptions relay;
    ASSERT_TRUE(host::parseHostOptions(static_cast<int>(relayRaw.size()), relayRaw.data(), relay, error))
        << error;
    EXPECT_EQ(relay.autoplay, host::HostOptions::Autoplay::Relay);
}

// The window's wait for the next frame delivers a touch pushed into SDL's queue from another
// thread while it waits: no frame has to be drawn for the listener to hear of it.
TEST(WindowWait, ATouchPushedDuringTheWaitIsDispatchedWithinIt) {
    std::unique_ptr<host::HostBackend> window = host::createWindowBackend();
    host::HostOptions options;
    if (!window || !window->init(options))
        GTEST_SKIP() << "no window on this machine (SDL_VIDEODRIVER=dummy expected)";
    eng::Director* director = eng::Director::getInstance();
    eng::EventDispatcher& queue = *director->getEventDispatcher();
    // Both threads use waiting, so it is atomic. The finger thread does not touch heardInWait, so
    // a plain bool will do there.
    std::atomic<bool> waiting{false};
    bool heardInWait = false;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) {
        // Copies the flag at the moment of the call. A touch delivered after the wait has returned
        // would find waiting false and leave heardInWait false.
        heardInWait = waiting.load();
        return true;
    };
    queue.addEventListenerWithFixedPriority(listener, -1);

    // SDL gives finger positions as fractions of the window, 0 to 1. The design point is turned
    // into window units here and divided by the window's size when the event is filled in.
    const eng::Vec2 at = window->designToWindow(eng::Vec2(320, 480));
    const eng::Size size = window->windowSize();
    // The thread holds its push back until the flag is up, so the touch cannot already be in SDL's
    // queue when the loop below starts.
    std::thread finger([&] {
        while (!waiting.load()) std::this_thread::yield();
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = 1;
        e.tfinger.x = at.x / size.width;
        e.tfinger.y = at.y / size.height;
        e.tfinger.windowID = window->windowId();
        SDL_PushEvent(&e);
    });
    // A few frames' waits at most; the push comes within the first.
    for (int frame = 0; frame < 30 && !heardInWait; ++frame) {
        waiting = true;
        window->waitForNextFrame(queue, 1.0 / 60);
        waiting = false;
    }
    // The thread reads at, size, window and waiting by reference, so it has to end before they do
    // and before the window is shut down.
    finger.join();
    EXPECT_TRUE(heardInWait) << "the touch reached its listener inside the wait, no frame drawn";
    EXPECT_EQ(queue.queuedCount(), 0u);
    // The listener's lambda refers to locals of this test, so it is taken out of the shared
    // dispatcher before they go.
    queue.removeEventListener(listener);
    queue.cancelAllTouches();
    window->shutdown();
    director->reset();
    eng::AutoreleasePool::current().drain();
}

}  // namespace
