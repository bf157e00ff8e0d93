// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The screen manager's placement rules and the title screen's fade into the home state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameState.h"
#include "Game/Logic/ReportConsent.h"
#include "Game/UI/ReportConsentDialog.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/UIStartup.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/KeyNames.h"
#include "engine/storage/Settings.h"
#include "shell/ShellFixture.h"

namespace {

using shelltest::ShellTest;

// Checks where the screen manager puts screens and how it finds them, how nodes are looked up by
// name, and how the title goes on to home. The placement tests swap in a factory of plain screens
// that carry their id, so a lookup can be identified without real screens. The title tests run the
// real start-up state and advance it frame by frame, since queued input and the fade progress only
// as frames are drawn. The consent tests prepare the stored answer before that same start-up,
// because the question appears with the title.
class NamedScreen : public UIBase {
public:
    // The result belongs to the autorelease pool, so it lasts only if something such as a parent
    // node retains it.
    static NamedScreen* create(int id) {
        auto* s = new NamedScreen();
        s->init();
        s->id = id;
        s->autorelease();
        return s;
    }
    int id = 0;
};

// Builds a plain screen for every id the game has a screen class for.
class TestFactory : public AbstractFactory {
public:
    // Refused ids return null before the counter, so built counts screens made and not requests
    // received.
    UIBase* createProduct(eUI id) override {
        if (id == UI_MAIN_DEFAULT || (!isMainUI(id) && !isChildUI(id))) return nullptr;
        ++built;
        return NamedScreen::create(id);
    }
    int built = 0;
};

class ScreenManager : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        engine()->RunEngine();
        auto f = std::make_unique<TestFactory>();
        // The manager takes ownership on the next line, so this raw pointer is kept for reading
        // built and is usable only until TearDown replaces the factory.
        factory = f.get();
        ui()->setFactory(std::move(f));
    }
    void TearDown() override {
        // The manager is a singleton that later tests share, so it gets the real factory back.
        // From here on factory must not be used.
        ui()->setFactory(std::make_unique<SimpleFactory>());
        ShellTest::TearDown();
    }
    static UIManager* ui() { return CSingleton<UIManager>::GetInstance(); }
    // The cast is unchecked and holds only for screens that TestFactory built. Null gives 0.
    static int idOf(UIBase* s) { return s ? static_cast<NamedScreen*>(s)->id : 0; }
    TestFactory* factory = nullptr;
};

TEST_F(ScreenManager, MainScreensReplaceChildScreensStackAndAreFoundByTag) {
    ui()->AddUI(UI_MASTER);
    UIBase* first = ui()->GetUI(UI_MASTER);
    ui()->AddUI(UI_MASTER);
    EXPECT_EQ(factory->built, 2) << "every request builds a new screen";
    EXPECT_NE(ui()->GetUI(UI_MASTER), first);
    EXPECT_EQ(engine()->GetScreen()->getChildrenCount(), 2u) << "one main layer beside the HUD slot";

    ui()->AddUI(UI_BATTLE_MASTER);
    ui()->AddUI(UI_SUCCESS);
    UIBase* success = ui()->GetUI(UI_SUCCESS);
    ASSERT_NE(success, nullptr);
    // A child screen is tagged with its id and hangs on the main layer. That parent is why the
    // success screen disappears once another main screen takes over.
    EXPECT_EQ(success->getTag(), UI_SUCCESS);
    EXPECT_EQ(success->getParent(), engine()->GetMainLayer());
    EXPECT_EQ(idOf(ui()->GetUI(UI_BATTLE_MASTER)), UI_BATTLE_MASTER);
    EXPECT_EQ(idOf(ui()->GetUI(UI_MASTER)), UI_BATTLE_MASTER) << "main lookups return whatever main screen is shown";
    EXPECT_EQ(ui()->GetUI(UI_FAILURE), nullptr);
    EXPECT_EQ(ui()->GetUI(static_cast<eUI>(3000)), nullptr);

    ui()->AddUI(UI_MAIN_DEFAULT);   // nothing built: nothing changes
    EXPECT_EQ(idOf(ui()->GetUI(UI_BATTLE_MASTER)), UI_BATTLE_MASTER);
    ui()->AddUI(UI_MASTER);
    EXPECT_EQ(ui()->GetUI(UI_SUCCESS), nullptr) << "the child went with its main screen";
}

TEST_F(ScreenManager, ChildWithoutMainScreenIsDropped) {
    // With the main layer popped, a child has nothing to hang on: the request is logged and the
    // lookup finds nothing.
    engine()->PopMainLayer();
    ui()->AddUI(UI_FAILURE);
    EXPECT_EQ(ui()->GetUI(UI_FAILURE), nullptr);
    EXPECT_EQ(logCount("no main screen for child screen 2049"), 1);
}

using SeekNodeByName = ShellTest;   // drains the nodes' autorelease pool

TEST_F(SeekNodeByName, RootThenDepthFirstInChildOrder) {
    // The reference keeps the root, and each parent keeps the children added to it.
    eng::RefPtr<eng::Node> root(eng::Node::create());
    root->setName("root");
    eng::Node* a = eng::Node::create();
    eng::Node* deep = eng::Node::create();
    eng::Node* b = eng::Node::create();
    deep->setName("x");
    b->setName("x");
    // One x lies two levels down in the first child, the other is the second child itself. A
    // search level by level would return b, so finding deep proves the order.
    a->addChild(deep);
    root->addChild(a);
    root->addChild(b);
    EXPECT_EQ(UIBase::seekNodeByName(root.get(), "root"), root.get());
    EXPECT_EQ(UIBase::seekNodeByName(root.get(), "x"), deep) << "the first child's subtree comes first";
    EXPECT_EQ(UIBase::seekNodeByName(root.get(), "none"), nullptr);
    EXPECT_EQ(UIBase::seekNodeByName(nullptr, "x"), nullptr);
}

// The real title screen, shown by the real start-up state.
class TitleScreen : public ShellTest {
protected:
    // The search path must be known before the start-up state builds the title from its files. The
    // screen is fetched one frame later and is null if the title did not come up, so tests check
    // it before use.
    void SetUp() override {
        ShellTest::SetUp();
        eng::FileUtil::instance().addSearchPath("res/UI/UIStartPage");
        engine()->RunEngine();
        client()->initManager();
        client()->GetGameLogic()->TouchStartup();
        frames(1);
        screen = dynamic_cast<UIStartup*>(CSingleton<UIManager>::GetInstance()->GetUI(UI_STARTUP));
    }
    // Runs one frame for the press and only queues the release, which arrives with the next frame
    // the caller draws.
    void tap(eng::Vec2 at) {
        director()->getEventDispatcher()->queueTouch(eng::TouchPhase::Began, 1, at);
        frames(1);
        director()->getEventDispatcher()->queueTouch(eng::TouchPhase::Ended, 1, at);
    }
    static std::string stateName() {
        GameState* s = GameStateController::shared()->GetCurState();
        return s ? s->name() : "";
    }
    UIStartup* screen = nullptr;
};

TEST_F(TitleScreen, BuiltFromItsSceneFilesToFillTheScreen) {
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetRoot(), nullptr);
    EXPECT_NE(UIBase::seekNodeByName(screen->GetRoot(), "StartBtn"), nullptr);
    const eng::Rect box = screen->GetRoot()->getBoundingBox();
    EXPECT_NEAR(box.size.width, 640.f, 0.5f);
    EXPECT_NEAR(box.size.height, 960.f, 0.5f);
    EXPECT_EQ(screen->GetRoot()->getNumberOfRunningActions(), 1u) << "the title animation runs";
}

TEST_F(TitleScreen, TapFadesIn22FramesThenHomeOnceAndASecondTapIsIgnored) {
    ASSERT_NE(screen, nullptr);
    // Holds the title beyond the change to home, since its opacity is still read at the end.
    eng::RefPtr<UIStartup> keep(screen);
    tap(eng::Vec2(320, 200));
    frames(1);   // the tap ends: the fade is scheduled and starts next frame
    ASSERT_TRUE(screen->IsFading());

    std::vector<int> shown;
    std::vector<int> expected;
    // The fade has two slopes: 255 down to 15 in steps of 15 is 17 frames, then 12 down to 0 in
    // steps of 3 is 5 more, 22 in all.
    for (int v = 255; v >= 15; v -= 15) expected.push_back(v);
    for (int v = 12; v >= 0; v -= 3) expected.push_back(v);
    ASSERT_EQ(expected.size(), 22u);
    for (int i = 0; i < 22; ++i) {
        // tap() draws exactly one frame, so it replaces frames(1) and the opacity sequence stays
        // in step. Its release arrives in the next round.
        if (i == 5) tap(eng::Vec2(100, 100));   // a second tap mid-fade
        else frames(1);
        shown.push_back(screen->GetRoot()->getOpacity());
        // A pending state must appear in round 21 and not before, the same frame that shows
        // opacity 0.
        const bool homeAsked = GameStateController::shared()->GetPendingState() != nullptr;
        EXPECT_EQ(homeAsked, i == 21) << "home is asked for on the frame that shows 0, frame " << i;
    }
    EXPECT_EQ(shown, expected);
    // Gives the request time to be carried out. The single log line then shows that the second tap
    // did not enter home again.
    frames(30);
    EXPECT_EQ(stateName(), "home");
    EXPECT_EQ(logCount("game state: enter home"), 1);
    EXPECT_EQ(screen->GetRoot()->getOpacity(), 0);
}

TEST_F(TitleScreen, BackKeyEndsTheApplication) {
    director()->getEventDispatcher()->queueKey(eng::kKeyBack, true);
    director()->getEventDispatcher()->queueKey(eng::kKeyBack, false);
    frames(2);
    EXPECT_TRUE(director()->isEnded());
}

// The first start in a window: the title asks about usage reports before anything goes on.
class ConsentOnTitle : public TitleScreen {
protected:
    void SetUp() override {
        // Both steps come before the base SetUp, which brings up the title and with it the
        // question.
        eng::Settings::instance().removeKey(ReportConsent::kStoreKey);
        ReportConsent::configure(0, true);
        TitleScreen::SetUp();
    }
    void TearDown() override {
        TitleScreen::TearDown();
        // The answer and the permission to ask outlive the fixture, so both are put back for later
        // title tests.
        eng::Settings::instance().removeKey(ReportConsent::kStoreKey);
        ReportConsent::configure(0, false);
    }
    void press(const char* key) {
        director()->getEventDispatcher()->queueKey(eng::keyCodeForName(key), true);
        director()->getEventDispatcher()->queueKey(eng::keyCodeForName(key), false);
        frames(2);
    }
};

TEST_F(ConsentOnTitle, TheTitleWaitsForTheAnswerThenGoesOnAsBefore) {
    ASSERT_NE(screen, nullptr);
    eng::RefPtr<UIStartup> keep(screen);
    ASSERT_NE(ReportConsentDialog::shown(screen), nullptr);
    tap(eng::Vec2(320, 900));  // on the question, away from its buttons
    // Without the question, a fade shows one frame after tap(), so two frames are enough to reveal
    // a tap that got through.
    frames(2);
    press("Return");           // the keys start on No
    EXPECT_FALSE(screen->IsFading()) << "neither the tap nor the answer starts the game";
    EXPECT_EQ(ReportConsent::stored(), ReportConsent::Answer::No);
    EXPECT_FALSE(ReportConsent::allowed());
    EXPECT_EQ(eng::Settings::instance().getString(ReportConsent::kStoreKey), "no");
    frames(1);
    EXPECT_EQ(ReportConsentDialog::shown(screen), nullptr);
    tap(eng::Vec2(320, 200));
    frames(1);
    EXPECT_TRUE(screen->IsFading()) << "answered: a tap goes on";
    // Asked once: a later title (the next start) does not ask again.
    ReportConsent::configure(0, true);
    // Asking is enabled again just above, so it is the stored No that prevents the question: a
    // refusal counts as an answer.
    EXPECT_FALSE(ReportConsent::shouldAsk());
}

TEST_F(ConsentOnTitle, YesByKeyAndNoQuestionForAHeadlessRun) {
    ASSERT_NE(ReportConsentDialog::shown(screen), nullptr);
    press("Y");
    EXPECT_TRUE(ReportConsent::allowed());
    // With the Yes removed and nobody to ask, a missing answer must count as not allowed, and no
    // dialog is attached.
    eng::Settings::instance().removeKey(ReportConsent::kStoreKey);
    ReportConsent::configure(0, false);  // headless or autoplay: nobody to ask
    EXPECT_FALSE(ReportConsent::shouldAsk());
    EXPECT_FALSE(ReportConsent::allowed());
    EXPECT_EQ(ReportConsentDialog::attachIfNeeded(screen), nullptr);
}

}  // namespace
