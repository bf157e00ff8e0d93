// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The state switch, the feedback prompt rule, the start-up state's first-launch and new-day
// bookkeeping, the engine wrapper's slots, and the background/foreground hooks.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "Game/Engine/BattleSeam.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameAppHooks.h"
#include "Game/Engine/GameState.h"
#include "Game/Logic/CPlayerManger.h"
#include "Game/UI/UIManager.h"
#include "ShellFixture.h"
#include "engine/platform/StaticMethods.h"
#include "engine/scene/Scene.h"

namespace {

using shelltest::ShellTest;

// Drives the shell's state controller, feedback prompt, start-up state, engine slots and
// background hooks on the clean shell that ShellTest sets up for each test. State changes are
// followed through a Journal, owned by the fixture, to which each RecordingState adds a line when
// it enters, exits and is deleted, so one list shows both order and ownership. Controller time
// moves only through frames(), at 1/60 s a frame, and the feedback rule gets its clock as an
// argument, so neither waits for real time.
struct Journal {
    std::vector<std::string> events;
};

class RecordingState : public GameState {
public:
    RecordingState(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    // The tests never delete a state themselves, so this line in the journal shows when the
    // controller, which owns it, lets it go.
    ~RecordingState() override { journal_.events.push_back("delete " + name_); }
    void onEnter() override {
        GameState::onEnter();
        journal_.events.push_back("enter " + name_);
    }
    void onExit() override {
        GameState::onExit();
        journal_.events.push_back("exit " + name_);
    }
    const char* name() const override { return name_.c_str(); }

private:
    Journal& journal_;
    std::string name_;
};

class StateSwitch : public ShellTest {
protected:
    void TearDown() override {
        GameStateController::shared()->reset();   // the states write to the journal as they go
        ShellTest::TearDown();
    }
    Journal j;
};

// With no current state a change enters inside the call. With one, the old state exits at once but
// stays current until the tick, which deletes it before the new one enters. A null request with
// nothing current is harmless.
TEST_F(StateSwitch, FirstEntersAtOnceLaterOnTheFirstTickAfterATenth) {
    GameStateController* c = GameStateController::shared();
    c->changeState(nullptr);
    EXPECT_EQ(c->GetCurState(), nullptr);

    c->changeState(new RecordingState(j, "a"));
    EXPECT_EQ(j.events, (std::vector<std::string>{"enter a"}));

    c->changeState(new RecordingState(j, "b"));
    EXPECT_EQ(j.events.back(), "exit a") << "the old state leaves at the request";
    frames(5);   // 5/60 s: not yet
    EXPECT_EQ(std::string(c->GetCurState()->name()), "a");
    frames(1);   // the sixth frame completes 0.1 s
    EXPECT_EQ(j.events, (std::vector<std::string>{"enter a", "exit a", "delete a", "enter b"}));
    EXPECT_EQ(c->GetPendingState(), nullptr);
    // Twelve frames are 0.2 s, enough for a repeating 0.1 s timer to fire again and add events.
    frames(12);
    EXPECT_EQ(j.events.size(), 4u) << "the timer is gone once the switch is done";
}

// A replaced pending state is deleted without ever being entered. The current state gets onExit
// again with each request, so an onExit must bear being called twice.
TEST_F(StateSwitch, ASecondRequestBeforeTheTickReplacesThePendingState) {
    GameStateController* c = GameStateController::shared();
    c->changeState(new RecordingState(j, "a"));
    c->changeState(new RecordingState(j, "b"));
    frames(3);
    c->changeState(new RecordingState(j, "c"));
    EXPECT_EQ(j.events, (std::vector<std::string>{"enter a", "exit a", "exit a", "delete b"}));
    // 3 + 3 frames make the 0.1 s; had the second request restarted the timer, "a" would still be
    // current here.
    frames(3);   // the switch timer kept its time: 0.1 s after the first request
    EXPECT_EQ(std::string(c->GetCurState()->name()), "c");
    EXPECT_EQ(j.events.back(), "enter c");
    for (const std::string& e : j.events) EXPECT_NE(e, "enter b");
}

// The feedback prompt. The Java side's "showFeedback" is recorded.
class Feedback : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The handler captures this fixture, so TearDown has to unregister it before the fixture
        // is destroyed.
        eng::StaticMethods::instance().registerMethod(
            "com/brelom/util/NativeUtil", "showFeedback", "(Z)V",
            [this](const std::vector<eng::StaticArg>& args) -> eng::StaticResult {
                prompts.push_back(!args.empty() && std::get<bool>(args[0]));
                return {};
            });
        logic = std::make_unique<CLogic>();
    }
    void TearDown() override {
        logic.reset();
        eng::StaticMethods::instance().unregisterAll();
        ShellTest::TearDown();
    }
    // The time is stored as text and the counter as an int, so the tests compare last() with
    // decimal strings.
    void store(long last, int counter) {
        eng::Settings::instance().setString("lastFeedbackTime", std::to_string(last));
        eng::Settings::instance().setInt("feedbackCounter", counter);
    }
    static std::string last() { return eng::Settings::instance().getString("lastFeedbackTime"); }
    // The default of -1 tells a missing counter from one that was reset to 0.
    static int counter() { return eng::Settings::instance().getInt("feedbackCounter", -1); }

    std::unique_ptr<CLogic> logic;
    std::vector<bool> prompts;
};

// Each case starts from time 1000 and counter 4. Five days are 5 * 86400 = 432000 s and the gap
// must be larger: 433000 leaves the counter at 4, 433001 makes it 5. A now of 500 lies before the
// stored time, so 500 is stored and nothing is counted.
TEST_F(Feedback, QuietPeriodAndClockSetBack) {
    struct Case {
        const char* what;
        long now;
        const char* last;
        int counter;
    } cases[] = {
        {"clock set back: only the time is rewritten", 500, "500", 4},
        {"exactly five days does not count", 1000 + 432000, "1000", 4},
        {"one second more counts", 1000 + 432001, "1000", 5},
    };
    for (const Case& c : cases) {
        store(1000, 4);
        EXPECT_FALSE(logic->showFeedbackAt(false, c.now)) << c.what;
        EXPECT_EQ(last(), c.last) << c.what;
        EXPECT_EQ(counter(), c.counter) << c.what;
    }
    EXPECT_TRUE(prompts.empty());
}

// The stored time stays 0 until the prompt, so at 2000000 every call is past the quiet period and
// counts. Nine calls bring the counter to 9; the tenth prompts, stores now and sets it back to 0.
TEST_F(Feedback, TheTenthCountedCallPromptsAndRestarts) {
    const long now = 2000000;
    store(0, 0);
    for (int call = 1; call <= 9; ++call) EXPECT_FALSE(logic->showFeedbackAt(false, now)) << "call " << call;
    EXPECT_EQ(counter(), 9);
    EXPECT_TRUE(logic->showFeedbackAt(false, now));
    EXPECT_EQ(prompts, (std::vector<bool>{false}));
    EXPECT_EQ(last(), std::to_string(now));
    EXPECT_EQ(counter(), 0);
    EXPECT_EQ(logCount("=================== call feedback ===================="), 1);
    EXPECT_FALSE(logic->showFeedbackAt(false, now + 10)) << "a new quiet period has begun";

    // Forced: at once, whatever the period, and it restarts the count.
    store(now, 7);
    // Five seconds into the quiet period with a count of 7, neither condition is met, so only the
    // force flag can cause this prompt; the flag is also passed on to the Java side.
    EXPECT_TRUE(logic->showFeedbackAt(true, now + 5));
    EXPECT_EQ(prompts, (std::vector<bool>{false, true}));
    EXPECT_EQ(last(), std::to_string(now + 5));
    EXPECT_EQ(counter(), 0);
}

// The start-up state's bookkeeping, through the real screen manager and profile.
class StartupState : public ShellTest {
protected:
    // The base set-up ends the managers, so it has to run before initManager; RunEngine supplies
    // the main layer on which the title screen is shown.
    void SetUp() override {
        ShellTest::SetUp();
        eng::FileUtil::instance().addSearchPath("res/UI/UIStartPage");
        engine()->RunEngine();
        client()->initManager();
    }
    CPlayerManger* player() { return client()->GetGameLogic()->GetPlayerMgr(); }
};

TEST_F(StartupState, FirstLaunchStoresDateAndInstallTime) {
    // Taken before the call and compared with the time after it, this brackets the install time
    // without fixing the clock.
    const long before = static_cast<long>(std::time(nullptr));
    client()->GetGameLogic()->TouchStartup();
    const std::string today = GameClient::GetSystemTime();
    EXPECT_EQ(eng::Settings::instance().getString("FirstTimes"), today);
    EXPECT_GE(eng::Settings::instance().getInt("InstallTime"), before);
    EXPECT_LE(eng::Settings::instance().getInt("InstallTime"), static_cast<long>(std::time(nullptr)));
    EXPECT_TRUE(player()->isNextDay());
    EXPECT_NE(engine()->GetMainLayer(), nullptr);
    size_t shown = 0;   // the screen's own children; the black it comes in from is not one
    for (eng::Node* child : engine()->GetMainLayer()->getChildren()) shown += child->getName() != UIManager::kFadeInName;
    EXPECT_EQ(shown, 1u) << "the title screen is shown";
}

TEST_F(StartupState, ALaterDayIsANewDayTheSameDayIsNot) {
    eng::Settings::instance().setString("FirstTimes", GameClient::GetSystemTime());
    // No real clock gives 1234 now, so any rewrite of the install time would show.
    eng::Settings::instance().setInt("InstallTime", 1234);
    client()->restateManager();
    client()->GetGameLogic()->TouchStartup();
    EXPECT_FALSE(player()->isNextDay());
    EXPECT_EQ(eng::Settings::instance().getInt("InstallTime"), 1234);

    // While a state is current, a change waits for the 0.1 s tick, and no frame runs here; after
    // the reset the next state can enter at once.
    GameStateController::shared()->reset();
    eng::Settings::instance().setString("FirstTimes", "2001.12.31");
    client()->restateManager();
    client()->GetGameLogic()->TouchStartup();
    EXPECT_TRUE(player()->isNextDay());
    EXPECT_EQ(eng::Settings::instance().getString("FirstTimes"), GameClient::GetSystemTime());
    EXPECT_EQ(eng::Settings::instance().getInt("InstallTime"), 1234) << "only a first launch sets it";
}

// Compared as text, "12" would sort before "9" and the second case would fail. In "2014.12.31"
// against "2015.1.1" the year decides, although month and day are larger. Equal dates are not
// later.
TEST(StartupDates, LaterDayComparesNumbersFieldByField) {
    struct Case {
        const char* today;
        const char* stored;
        bool later;
    } cases[] = {
        {"2016.1.1", "2015.12.31", true},   // across a year end
        {"2015.12.31", "2015.9.30", true},  // numbers, not text
        {"2015.10.2", "2015.10.10", false},
        {"2015.6.9", "2015.6.9", false},
        {"2014.12.31", "2015.1.1", false},
        {"2015.6.10", "2015.6.9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CGameStartupState::IsLaterDay(c.today, c.stored), c.later) << c.today << " vs " << c.stored;
    }
}

using EngineSlots = ShellTest;

// A slot takes content only while it is empty, so replacing content needs a pop first. A refused
// scene is logged, a refused main layer is not. Scene content lies at z-order 0, below the main
// layer at 1.
TEST_F(EngineSlots, SceneContentIsInstalledOnceAndPopped) {
    engine()->RunEngine();
    EXPECT_EQ(director()->getRunningScene(), engine()->GetScreen());
    EXPECT_NE(engine()->GetMainLayer(), nullptr);
    EXPECT_NE(engine()->GetHUD(), nullptr);
    EXPECT_EQ(engine()->GetCurScene(), nullptr);

    // A null scene is logged and leaves the slot empty, so the next call can still fill it.
    engine()->RunScene(nullptr);
    EXPECT_EQ(logCount("Scene is null"), 1);

    eng::Layer* first = eng::Layer::create();
    engine()->RunScene(first);
    EXPECT_EQ(engine()->GetCurScene(), first);
    EXPECT_EQ(first->getLocalZOrder(), 0);
    engine()->RunScene(eng::Layer::create());
    EXPECT_EQ(engine()->GetCurScene(), first) << "content present: unchanged";
    EXPECT_EQ(logCount("GameEngine::runScene cur scene is not null"), 1);

    engine()->PopScene();
    EXPECT_EQ(engine()->GetCurScene(), nullptr);

    eng::Layer* main = eng::Layer::create();
    engine()->RunMainLayer(main);
    EXPECT_NE(engine()->GetMainLayer(), main) << "a main layer exists: nothing happens";
    engine()->PopMainLayer();
    // The same layer that was refused above is accepted now that the slot is empty.
    engine()->RunMainLayer(main);
    EXPECT_EQ(engine()->GetMainLayer(), main);
    EXPECT_EQ(main->getLocalZOrder(), 1);
}

// Background and foreground, with the battle phase behind the battle seam.
using Lifecycle = ShellTest;

// Only running and aligned turn into resumed on return; a prepared battle stays prepared, and one
// already resumed is left as it is.
TEST_F(Lifecycle, ForegroundMarksOnlyARunningOrAlignedBattle) {
    int phase = PHASE_PREPARED;
    // The seam is shared by the whole process and the hooks set below refer to the local phase, so
    // the saved copy must go back before this function returns. The checks are EXPECT, not ASSERT,
    // so a failure still reaches that last line.
    BattleSeam saved = battleSeam();
    battleSeam().getPhase = [&] { return phase; };
    battleSeam().setPhase = [&](int p) { phase = p; };
    struct Case {
        int before, after;
    } cases[] = {{PHASE_PREPARED, PHASE_PREPARED},
                 {PHASE_RUNNING, PHASE_RESUMED},
                 {PHASE_RESUMED, PHASE_RESUMED},
                 {PHASE_ALIGNED, PHASE_RESUMED}};
    for (const Case& c : cases) {
        phase = c.before;
        GameAppHooks::onEnterBackground();
        EXPECT_FALSE(director()->isAnimating());
        EXPECT_EQ(phase, c.before) << "going away changes no phase";
        GameAppHooks::onEnterForeground();
        EXPECT_TRUE(director()->isAnimating());
        EXPECT_EQ(phase, c.after) << "from phase " << c.before;
    }
    battleSeam() = saved;
}

}  // namespace
