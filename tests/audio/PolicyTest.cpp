// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The device audio policy: rule files and matching, the music version, the crash marker across
// runs, and the start-up reports, alone and behind the real mixer on a virtual sound card.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Game/Core/music/KAudioDevice.h"
#include "Game/Core/music/KMixPolicy.h"
#include "Game/Core/music/KMusicConfig.h"
#include "Game/Core/music/KPhoneConfig.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "Game/Core/music/KWaveMixEngine.h"
#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "Game/Engine/GameAppHooks.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/StaticMethods.h"

namespace {

namespace fs = std::filesystem;
using Row = KMixPolicy::ReportRow;

// ---------------------------------------------------------------------------------------------
// Rules on their own

const char* const kRules = R"({"phone_cfg": [
  {"name": "brand-only", "id_brand": "B", "enable": true},
  {"name": "model-device-ver", "id_model": "M1;M2", "id_device": "D1;;D3", "id_android_ver": 23},
  {"name": "model-first", "id_model": "M1"},
  {"name": "model-second", "id_model": "M1"},
  {"name": "no-criteria", "enable": true},
  {"name": "trailing", "id_model": "T;"},
  {"name": "device-brand", "id_device": "D9", "id_brand": "B2"}
]})";

// FindCfg takes the rule with the highest score, and a rule scores only if every criterion it
// names is met. With model M1, device D1 and version 22, "model-device-ver" fails on its version
// and drops out, although two of its three criteria hold. "model-first" and "model-second" then
// tie, and the earlier one wins.
TEST(PolicyRules, BestRuleWinsByScoreThenFileOrder) {
    KPhoneConfig cfg;
    ASSERT_TRUE(cfg.load(kRules));
    // The rule without criteria loads too and keeps its place in the list, so the indices 1 and 6
    // used at the end of this test are positions in kRules.
    ASSERT_EQ(cfg.getItems().size(), 7u);
    struct Case {
        const char* what;
        const char *model, *device, *brand;
        int ver;
        const char* expected;  // null: nothing matches
    };
    const Case cases[] = {
        {"brand (8) beats model+device+version (7)", "M1", "D1", "B", 23, "brand-only"},
        {"all three criteria", "M1", "D1", "X", 23, "model-device-ver"},
        {"equal scores: the first in the file", "M1", "Dz", "X", 23, "model-first"},
        {"wrong version falls to the model rule", "M1", "D1", "X", 22, "model-first"},
        {"empty piece between two ';' is an empty device", "M2", "", "X", 23, "model-device-ver"},
        {"a list is not matched as a whole", "M1;M2", "D1", "X", 23, nullptr},
        {"trailing ';' adds no empty model", "", "D1", "X", 0, nullptr},
        {"trailing ';' keeps the model before it", "T", "x", "X", 0, "trailing"},
        {"device and brand together", "x", "D9", "B2", 0, "device-brand"},
        {"brand alone is not enough for device-brand", "x", "D8", "B2", 0, nullptr},
        {"a rule without criteria never matches", "x", "x", "x", 0, nullptr},
    };
    for (const Case& c : cases) {
        const KPhoneCfgItem* item = cfg.FindCfg(c.model, c.device, c.brand, c.ver);
        if (!c.expected) {
            // The streamed message is evaluated only when the check fails, so getName() is not
            // called on the null pointer of a passing case.
            EXPECT_EQ(item, nullptr) << c.what << ": got " << item->getName();
        } else {
            // The fatal form ends the test here on null, because the next line dereferences the
            // item.
            ASSERT_NE(item, nullptr) << c.what;
            EXPECT_EQ(item->getName(), c.expected) << c.what;
        }
    }
    // The score is the mask of the criteria met.
    EXPECT_EQ(cfg.getItems()[1]->Match("M2", "D3", "any", 23), 7);
    // Brand is worth 8 and device 4, which makes 12 here. In the line above, device gives 4 while
    // model and version share the other 3. The version passed is 0, but this rule names none, so
    // it is not compared.
    EXPECT_EQ(cfg.getItems()[6]->Match("x", "D9", "B2", 0), 12);
}

// A piece ends at each ';', and what is left after the last one counts only if it isn't empty.
// ";;" therefore gives two empty pieces, not three, and "A;" gives just "A". This is why "D1;;D3"
// can match a blank device while "T;" can't match a blank model.
TEST(PolicyRules, SplitKeepsInnerEmptyPiecesOnly) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", {}}, {"A", {"A"}}, {"A;B", {"A", "B"}}, {"A;", {"A"}}, {"A;;B", {"A", "", "B"}}, {";A", {"", "A"}},
        {";;", {"", ""}},
    };
    for (const Case& c : cases) {
        // A new vector for each case keeps the pieces of an earlier case out of the comparison.
        std::vector<std::string> out;
        KPhoneCfgItem::splitWith(out, c.text);
        EXPECT_EQ(out, c.pieces) << '"' << c.text << '"';
    }
}

// There are two levels of failure. A bad rule is left out of the list while load() still returns
// true. A bad document makes load() itself return false.
TEST(PolicyRules, UntrustworthyRulesAreDroppedAndBadDocumentsFail) {
    struct Case {
        const char* rule;
        bool kept;
    };
    const Case cases[] = {
        {R"({"name": "plain"})", true},
        {R"({"id_brand": "B"})", false},                          // no name
        {R"({"name": 3})", false},
        {R"({"name": "a", "func_map": {"id": 1, "pi": 2}})", false},  // not an array
        {R"({"name": "a", "func_map": [{"id": 1}]})", false},     // entry without "pi"
        {R"({"name": "a", "func_map": [5]})", false},
        {R"({"name": "a", "id_model": 5})", false},               // a criterion of the wrong type
        {R"({"name": "a", "id_android_ver": "23"})", false},
        {R"({"name": "a", "enable": "yes"})", false},
        {R"({"name": "a", "mix_gap": 1.5})", false},
        {R"("just text")", false},
        {R"({"name": "a", "enable": true, "base_cfg": "x", "mix_gap": 1, "mix_filllen": 2, "mix_offset": 3,
             "func_map": []})", true},
    };
    for (const Case& c : cases) {
        KPhoneConfig cfg;
        // The rule text becomes the single element of an otherwise valid array, so load() must
        // succeed whatever the rule holds, and the item count of 1 or 0 shows whether the rule was
        // kept.
        ASSERT_TRUE(cfg.load(std::string(R"({"phone_cfg": [)") + c.rule + "]}")) << c.rule;
        EXPECT_EQ(cfg.getItems().size(), c.kept ? 1u : 0u) << c.rule;
    }

    // In order: no text, an array at the top, no "phone_cfg" key, an object where the array
    // belongs, an array cut short, and a second value after the first.
    for (const char* doc : {"", "[]", "{}", R"({"phone_cfg": {}})", R"({"phone_cfg": [)", "{} {}"}) {
        KPhoneConfig cfg;
        EXPECT_FALSE(cfg.load(doc)) << doc;
    }
}

// Each func_map entry maps an interface "id" to the "pi" to use in its place. FindPID returns the
// "pi" of the first entry with that id, so the second entry for 32768, with "pi" 1, has no effect.
TEST(PolicyRules, InterfaceVariantsComeFromTheMatchedRule) {
    KPhoneConfig cfg;
    ASSERT_TRUE(cfg.load(R"({"phone_cfg": [{"name": "r", "id_brand": "B",
        "func_map": [{"id": 32768, "pi": 32771}, {"id": 32768, "pi": 1}, {"id": 77824, "pi": 77826}]}]})"));
    // The blank model and device and the version 0 do no harm, since the rule names only a brand.
    const KPhoneCfgItem* item = cfg.FindCfg("", "", "B", 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FindPID(32768), 32771) << "first entry of an id wins";
    EXPECT_EQ(item->FindPID(77824), 77826);
    EXPECT_EQ(item->FindPID(12345), 12345) << "no entry: the id itself";
}

// Letters, digits, dots, hyphens and underscores pass in the accepted samples. A value that is
// empty, is "..", or contains a slash is refused, as is one that isn't a string.
TEST(PolicyMusicConfig, VersionMustBeAPlainName) {
    struct Case {
        const char* doc;
        const char* version;  // null: the load fails
    };
    const Case cases[] = {
        {R"({"src_vesion": "fluidr3-1"})", "fluidr3-1"},
        {R"({"src_vesion": "2.0_b"})", "2.0_b"},
        {R"({"src_version": "1"})", nullptr},  // the key is spelled "src_vesion"
        {R"({"src_vesion": 1})", nullptr},
        {R"({"src_vesion": ""})", nullptr},
        {R"({"src_vesion": ".."})", nullptr},
        {R"({"src_vesion": "../../etc"})", nullptr},
        {R"({"src_vesion": "a/b"})", nullptr},
        {R"(["src_vesion"])", nullptr},
        {"{", nullptr},
    };
    for (const Case& c : cases) {
        KMusicConfig cfg;
        EXPECT_EQ(cfg.load(c.doc), c.version != nullptr) << c.doc;
        // After a failed load the version reads as empty, so a refused value such as "a/b" can't
        // be picked up through getVersion().
        EXPECT_EQ(cfg.getVersion(), c.version ? c.version : "") << c.doc;
    }
}

// ---------------------------------------------------------------------------------------------
// The policy against the Java side, the files directory and the report sink

const char* const kNativeUtil = "com/brelom/util/NativeUtil";
// The JNI descriptor of a method that takes no arguments and returns a String. The text getters
// share it, while getSdkVer returns an int and is registered with its own.
const char* const kText = "()Ljava/lang/String;";

// What the Java side will report about the phone. Tests change these fields before they call
// makePolicy() or startMixer(), because the values are copied when the methods are registered.
struct Identity {
    std::string model = "EX-100", device = "exdev", brand = "ExBrand", display = "ExDisplay 1",
                product = "exproduct";
    int sdk = 23;
    std::string filesDir;  // empty: "getFilesDir" is not registered
};

// Gives each test its own directory tree and points the process-wide resource root, report sink,
// log sink and Java method table at it. These outlive the test, so whatever SetUp() or a test
// installs there has to be undone in TearDown().
class PolicyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running at the same time, and the counter
        // separates the tests within one program.
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("nb_policy_" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1)));
        // Process ids get reused. A crash.tst left by an older run under the same name would look
        // like a crash to the new test.
        fs::remove_all(root_);
        // writeAsset() can't create directories, so assets/res has to exist first. The "files"
        // directory is not made here, yet the marker tests find crash.tst in it, so the code under
        // test creates it.
        fs::create_directories(root_ / "assets/res");
        previousRoot_ = eng::FileUtil::instance().resourceRoot();
        eng::FileUtil::instance().setResourceRoot((root_ / "assets").string());
        identity_.filesDir = (root_ / "files").string();
        writeAsset("res/musicsrc.json", R"({"src_vesion": "v7"})");
        writeAsset("res/phonecfg.json", R"({"phone_cfg": []})");
        // The lock matters in the mixer tests, where a row may arrive from the mixing thread while
        // the test thread reads rows_.
        KMixPolicy::SetReportSink([this](const Row& row) {
            std::lock_guard<std::mutex> guard(lock_);
            rows_.push_back(row);
        });
        // This sink takes the same lock as the report sink, so a test must not hold lock_ while it
        // calls code that logs or reports, or it would block itself.
        eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock_);
            log_ += line + "\n";
        });
    }

    void TearDown() override {
        // Both sinks capture the fixture, so they have to be detached before it is destroyed.
        eng::setLogSink({});
        KMixPolicy::SetReportSink({});
        eng::StaticMethods::instance().unregisterAll();
        eng::FileUtil::instance().setResourceRoot(previousRoot_);
        // With an error code, remove_all() reports a failed clean-up here instead of throwing out
        // of TearDown().
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Replaces the whole file, so a test can override the defaults that SetUp() wrote. It has to
    // do so before the policy is initialised, because init() is what reads them.
    void writeAsset(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "assets" / name, std::ios::binary | std::ios::trunc) << text;
    }

    // Starts from an empty table. Without that, a getFilesDir registered by an earlier call would
    // survive after a test clears filesDir, and anything a test registered itself is dropped here
    // too.
    void registerIdentity() {
        auto& sm = eng::StaticMethods::instance();
        sm.unregisterAll();
        auto text = [&](const char* name, const std::string& value) {
            // The lambda keeps its own copy of the text, so a later change to identity_ shows only
            // after the next registration.
            sm.registerMethod(kNativeUtil, name, kText,
                              [value](const std::vector<eng::StaticArg>&) -> eng::StaticResult { return value; });
        };
        text("getModel", identity_.model);
        text("getDevice", identity_.device);
        text("getBrand", identity_.brand);
        text("getDisplay", identity_.display);
        text("getProduct", identity_.product);
        if (!identity_.filesDir.empty()) text("getFilesDir", identity_.filesDir);
        int sdk = identity_.sdk;
        sm.registerMethod(kNativeUtil, "getSdkVer", "()I",
                          [sdk](const std::vector<eng::StaticArg>&) -> eng::StaticResult { return sdk; });
    }

    // Acts as one launch of the app: a new policy object is built from the current identity and
    // asset files, and what carries over from an earlier launch is what lies on disk. The check on
    // init() is non-fatal because gtest's fatal checks need a function that returns void.
    std::unique_ptr<KMixPolicy> makePolicy(bool expectInit = true) {
        registerIdentity();
        auto policy = std::make_unique<KMixPolicy>();
        EXPECT_EQ(policy->init(&eng::AssetManager::instance()), expectInit);
        return policy;
    }

    std::vector<Row> rows() {
        std::lock_guard<std::mutex> guard(lock_);
        return rows_;
    }
    bool logged(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock_);
        return log_.find(text) != std::string::npos;
    }
    // Built from the identity and not asked of the policy, so tests can compare the two. It is
    // meaningful only while filesDir is set.
    std::string crashFile() const { return (fs::path(identity_.filesDir) / "crash.tst").string(); }

    fs::path root_;
    std::string previousRoot_;
    Identity identity_;
    // Guards rows_ and log_, which the sinks fill. The other members are set up and read by the
    // test itself.
    std::mutex lock_;
    std::vector<Row> rows_;
    std::string log_;
};

TEST_F(PolicyFixture, MatchesTheDeviceFromTheJavaSide) {
    writeAsset("res/phonecfg.json", R"({"phone_cfg": [
        {"name": "other-brand", "id_brand": "Nope", "enable": false},
        {"name": "this-phone", "id_model": "EX-9;EX-100", "id_android_ver": 23, "enable": true,
         "func_map": [{"id": 32768, "pi": 32771}]}]})");
    auto policy = makePolicy();
    ASSERT_NE(policy->getMatchedCfg(), nullptr);
    EXPECT_EQ(policy->getMatchedCfg()->getName(), "this-phone");
    EXPECT_TRUE(policy->supportDetect());
    EXPECT_EQ(policy->getInterfaceProto(32768), 32771);
    EXPECT_EQ(policy->getInterfaceProto(77824), 77824);
    EXPECT_EQ(policy->getMusicVersion(), "v7");
    EXPECT_EQ(policy->getFilesDir(), identity_.filesDir);
    EXPECT_TRUE(logged("matched cfg: this-phone"));
    EXPECT_TRUE(logged("device info: model: EX-100, sdk_ver:23 device:exdev display:ExDisplay 1"));

    // Without a match every interface keeps its default and the mixer is allowed.
    identity_.sdk = 24;
    // With version 24, "this-phone" fails on id_android_ver although the model still matches, and
    // "other-brand" needs another brand, so no rule is left.
    auto unmatched = makePolicy();
    EXPECT_EQ(unmatched->getMatchedCfg(), nullptr);
    EXPECT_TRUE(unmatched->supportDetect());
    EXPECT_EQ(unmatched->getInterfaceProto(32768), 32768);
}

TEST_F(PolicyFixture, AMatchingRuleWithoutEnableSwitchesTheMixerOff) {
    writeAsset("res/phonecfg.json", R"({"phone_cfg": [{"name": "quiet", "id_device": "exdev"}]})");
    // A missing "enable" counts as false once the rule matches. That differs from having no
    // matching rule, where the mixer stays allowed.
    EXPECT_FALSE(makePolicy()->supportDetect());
}

TEST_F(PolicyFixture, ConfigurationFailuresFailInit) {
    struct Case {
        const char* what;
        const char* phonecfg;  // null: file missing
        const char* musicsrc;
        const char* message;   // null: fails without its own line
    };
    const Case cases[] = {
        {"device rules missing", nullptr, R"({"src_vesion": "v"})", "load phonecfg failed: res/phonecfg.json"},
        {"device rules empty", "", R"({"src_vesion": "v"})", "phonecfg len = 0"},
        {"device rules malformed", "{\"phone_cfg\": 1}", R"({"src_vesion": "v"})", "load phonecfg failed"},
        {"device rules not JSON", "{oops", R"({"src_vesion": "v"})", "GetParseError"},
        {"music version missing", R"({"phone_cfg": []})", nullptr, nullptr},
        {"music version empty", R"({"phone_cfg": []})", "", "musicsrc len = 0"},
        {"music version malformed", R"({"phone_cfg": []})", R"({"src_vesion": "/x"})", "load musicsrc failed"},
    };
    for (const Case& c : cases) {
        // Both files go first, so a null entry in the table really means a missing file and not
        // one left over from the case before.
        fs::remove(root_ / "assets/res/phonecfg.json");
        fs::remove(root_ / "assets/res/musicsrc.json");
        if (c.phonecfg) writeAsset("res/phonecfg.json", c.phonecfg);
        if (c.musicsrc) writeAsset("res/musicsrc.json", c.musicsrc);
        {
            // The inner scope releases the lock before init() runs, since init() writes to the log
            // through a sink that takes it. Clearing the log keeps a message from an earlier case
            // from satisfying this one.
            std::lock_guard<std::mutex> guard(lock_);
            log_.clear();
        }
        registerIdentity();
        KMixPolicy policy;
        EXPECT_FALSE(policy.init(&eng::AssetManager::instance())) << c.what;
        if (c.message) {
            EXPECT_TRUE(logged(c.message)) << c.what << "\n" << log_;
        }
    }
}

TEST_F(PolicyFixture, CrashMarkerPathAndFallbackDirectory) {
    identity_.filesDir = (root_ / "files").string() + "/";
    auto slash = makePolicy();
    // The directory already ends in a slash, so the file name must follow without a second one.
    EXPECT_EQ(slash->getCrashFile(), (root_ / "files").string() + "/crash.tst");

    identity_.filesDir.clear();  // the Java side gives no files directory
    auto fallback = makePolicy();
    EXPECT_EQ(fallback->getFilesDir(), eng::FileUtil::instance().getWritablePath());
    // The two strings are joined with nothing between them, which relies on getWritablePath()
    // ending in a separator.
    EXPECT_EQ(fallback->getCrashFile(), eng::FileUtil::instance().getWritablePath() + "crash.tst");
}

TEST_F(PolicyFixture, CrashMarkerAcrossRuns) {
    // Run 1 writes the marker and dies before its start-up came through.
    {
        // The policy leaves scope without onNoCrash(), which plays the part of a death during
        // start-up. Destroying the object must therefore not remove the marker.
        auto run1 = makePolicy();
        EXPECT_FALSE(run1->detectLastCrash());
        run1->startDetectCrashThisTime();
        std::ifstream marker(crashFile());
        std::stringstream content;
        content << marker.rdbuf();
        EXPECT_EQ(content.str(), "1\n");
    }
    // Runs 2 and 3 see it, and do not clear it by starting again.
    for (int run = 2; run <= 3; ++run) {
        // Going through two more launches shows that looking at the marker doesn't use it up.
        auto policy = makePolicy();
        EXPECT_TRUE(policy->detectLastCrash()) << "run " << run;
        policy->startDetectCrashThisTime();
        EXPECT_TRUE(fs::exists(crashFile())) << "run " << run;
    }
    // A start-up that comes through removes it; the next run is clean.
    {
        auto policy = makePolicy();
        // This object never called startDetectCrashThisTime(), so onNoCrash() has to remove a
        // marker written by an earlier run as well as its own.
        policy->onNoCrash();
        EXPECT_FALSE(fs::exists(crashFile()));
    }
    EXPECT_FALSE(makePolicy()->detectLastCrash());

    // Only a regular file counts as a marker.
    fs::create_directories(crashFile());
    EXPECT_FALSE(makePolicy()->detectLastCrash());
}

TEST_F(PolicyFixture, ErrorRowsCarryCodeDetailAndRuleName) {
    writeAsset("res/phonecfg.json", R"({"phone_cfg": [{"name": "ex-rule", "id_brand": "ExBrand", "enable": true}]})");
    auto matched = makePolicy();
    // The report's "error" values are fixed: the collector and stored reports know them.
    struct Case {
        MixStartError code;
        int detail;
        const char* reported;
    };
    const Case cases[] = {{MixStartError::kLastCrash, 0, "1"},
                          {MixStartError::kMissingInterface, 7, "2"},
                          {MixStartError::kTrackCreate, 0, "3"},
                          {MixStartError::kDisabledByRule, 0, "5"},
                          {MixStartError::kNoUsableGap, 0, "6"}};
    // One policy reports five errors and five rows are expected, so errors are not limited to one
    // per policy the way a success is.
    for (const Case& c : cases) matched->onError(c.code, c.detail);
    auto got = rows();
    ASSERT_EQ(got.size(), 5u);
    for (size_t i = 0; i < got.size(); ++i) {
        // The columns are error, detail, device, display, product and matched rule, then four
        // timing values, which stay "0" because a failed start measured nothing.
        const Row want = {cases[i].reported, std::to_string(cases[i].detail), "exdev", "ExDisplay 1",
                          "exproduct", "ex-rule", "0", "0", "0", "0"};
        EXPECT_EQ(got[i], want) << "code " << cases[i].reported;
    }
    EXPECT_TRUE(logged("find init error: 2, detail: 7"));

    // The brand is the only criterion of "ex-rule", so changing it leaves the next policy without
    // a match.
    identity_.brand = "Other";
    makePolicy()->onError(MixStartError::kTrackCreate, 0);
    EXPECT_EQ(rows().back()[5], "") << "no matched rule: empty matchcfg on an error row";
}

TEST_F(PolicyFixture, SuccessIsReportedOnceWithTheTimingInItsColumns) {
    auto policy = makePolicy();
    policy->onSuccess(240, 480, 48000, 240);
    // The second call uses other numbers, so the row checked below also shows that the first
    // report is the one kept.
    policy->onSuccess(256, 512, 44100, 256);
    auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    // "mixrate" carries the fill gap and "mixfill" the sample rate; no matched rule gives "1".
    const Row want = {"0", "0", "exdev", "ExDisplay 1", "exproduct", "1", "240", "480", "48000", "240"};
    EXPECT_EQ(got[0], want);
}

// ---------------------------------------------------------------------------------------------
// The real policy behind the real mixer

class NoTrackDevice : public KAudioDevice {
public:
    int outputSampleRate() override { return 48000; }
    int outputFrameCount() override { return 240; }
    // The rate and period look usable, so a start gets past the rule and marker checks and fails
    // only when it asks for a track.
    std::unique_ptr<KAudioTrack> createTrack() override { return nullptr; }
};

class PolicyWithMixer : public PolicyFixture {
protected:
    void TearDown() override {
        // Each test's own mixer is a local variable and is already gone by now, so no mixing
        // thread of theirs is left when the device and then the sinks are taken away.
        KAudioDevice::setCurrent(nullptr);
        PolicyFixture::TearDown();
    }
    // One start of the app's mixer; the device decides how far it gets.
    bool startMixer(std::shared_ptr<KAudioDevice> device, std::unique_ptr<KWaveMixEngine>& mixer) {
        // The identity and the device have to be in place before Init(), which uses both. The
        // mixer is handed back through the reference even when Init() fails, so a test can still
        // inspect it.
        registerIdentity();
        KAudioDevice::setCurrent(std::move(device));
        mixer = std::make_unique<KWaveMixEngine>();
        return mixer->Init(&eng::AssetManager::instance());
    }
};

TEST_F(PolicyWithMixer, ACrashedStartKeepsEveryLaterStartOnTheFallback) {
    // The first start crashes inside the native path: the marker stays behind.
    {
        auto run1 = makePolicy();
        run1->startDetectCrashThisTime();
    }
    for (int run = 2; run <= 3; ++run) {
        std::unique_ptr<KWaveMixEngine> mixer;
        // The device itself works, so the refusal can come only from the marker.
        EXPECT_FALSE(startMixer(std::make_shared<KVirtualAudioDevice>(KVirtualAudioDevice::Options{}), mixer));
        EXPECT_FALSE(mixer->IsRunning());
        // Each refused launch adds one row: one after run 2, two after run 3.
        ASSERT_EQ(rows().size(), static_cast<size_t>(run - 1));
        EXPECT_EQ(rows().back()[0], "1") << "run " << run;
        EXPECT_TRUE(fs::exists(crashFile())) << "run " << run;
    }
    EXPECT_TRUE(logged("last crash detected"));
}

TEST_F(PolicyWithMixer, RuleThatDisablesTheMixerReportsCode5) {
    writeAsset("res/phonecfg.json", R"({"phone_cfg": [{"name": "off-here", "id_model": "EX-100"}]})");
    std::unique_ptr<KWaveMixEngine> mixer;
    EXPECT_FALSE(startMixer(std::make_shared<KVirtualAudioDevice>(KVirtualAudioDevice::Options{}), mixer));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0][0], "5");
    EXPECT_EQ(rows()[0][5], "off-here");
    EXPECT_FALSE(fs::exists(crashFile())) << "refused before the native path: no marker";
}

TEST_F(PolicyWithMixer, TrackFailureReportsCode3AndClearsTheMarker) {
    std::unique_ptr<KWaveMixEngine> mixer;
    EXPECT_FALSE(startMixer(std::make_shared<NoTrackDevice>(), mixer));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0][0], "3");
    // Checked while the mixer still exists, so it is the failed start that clears the marker and
    // not the destructor. A start that returns with an error has not crashed.
    EXPECT_FALSE(fs::exists(crashFile()));
    mixer.reset();
    EXPECT_FALSE(makePolicy()->detectLastCrash());
}

TEST_F(PolicyWithMixer, MeasuredStartReportsOneSuccessAndClearsTheMarker) {
    KVirtualAudioDevice::Options options;  // manual clock, 48000 Hz, 240-frame period
    auto device = std::make_shared<KVirtualAudioDevice>(options);
    std::unique_ptr<KWaveMixEngine> mixer;
    ASSERT_TRUE(startMixer(device, mixer));
    // Init() has succeeded, but the manual clock hasn't moved, so the measurement can't have
    // finished.
    EXPECT_TRUE(fs::exists(crashFile())) << "the marker covers the gap measurement";
    // The measuring track starts on the mixing thread; periods stepped before it plays are lost.
    ASSERT_TRUE(device->waitForPlaying(true, 5000));
    // Once the measurement has its steps the track stops and the thread settles the timing on
    // its own time, so keep stepping (or idling) until it says it is ready.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline keeps a mixer that never becomes ready from hanging the test, and the short
    // sleep gives the mixing thread time to run between periods.
    while (!mixer->IsReady() && std::chrono::steady_clock::now() < deadline) {
        device->step(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(mixer->IsReady());
    // Read straight after IsReady() turned true, with no further wait, so the mixer has to remove
    // the marker and send its report before it calls itself ready.
    EXPECT_FALSE(fs::exists(crashFile()));
    auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    const Row want = {"0", "0", "exdev", "ExDisplay 1", "exproduct", "1", "240", "480", "48000", "240"};
    EXPECT_EQ(got[0], want);
    // Destroying a mixer that is ready must not add a second row.
    mixer.reset();
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PolicyWithMixer, AnOrderlyExitDuringTheGapMeasurementLeavesNoMarker) {
    // The game's own path: the facade starts the mixer with the real policy, on a device that
    // has not moved yet, so the mixing thread is still measuring when the player quits.
    registerIdentity();
    // Has to come after registerIdentity(), which empties the method table.
    eng::StaticMethods::instance().registerMethod(
        kNativeUtil, "getAssetManager", "()Landroid/content/res/AssetManager;",
        [](const std::vector<eng::StaticArg>&) -> eng::StaticResult { return 1; });
    KAudioDevice::setCurrent(std::make_shared<KVirtualAudioDevice>(KVirtualAudioDevice::Options{}));
    // This call brings up the mixer, so the Java methods and the current device must be set before
    // it.
    SimpleAudioMixEngine* facade = SimpleAudioMixEngine::getInstance();
    ASSERT_NE(facade->getMixer(), nullptr);
    ASSERT_TRUE(facade->getMixer()->IsRunning());
    EXPECT_TRUE(fs::exists(crashFile())) << "the marker covers the measurement";

    // Stops the mixing thread in the middle of its measurement. The facade still holds its mixer
    // afterwards, and the checks below ask it whether it is running.
    GameAppHooks::onExiting();
    EXPECT_FALSE(fs::exists(crashFile())) << "a quit is not a crash";
    EXPECT_FALSE(facade->getMixer()->IsRunning()) << "the mixing thread is stopped";
    EXPECT_FALSE(makePolicy()->detectLastCrash()) << "the next start may use the mixer";
    // The measurement didn't finish either, so there is no success row.
    EXPECT_TRUE(rows().empty()) << "a quit reports no start-up error";
}

}  // namespace

namespace {

// The shipped files: both parse, and no rule can match a desktop (the host reports platform
// version 0 and the desktop's own vendor).
TEST(PolicyShippedFiles, ParseAndMatchNoDesktop) {
    std::string root = NB_DEFAULT_ASSETS_DIR;
    // A missing file reads as empty text, which KPhoneConfig refuses, so an absent phonecfg.json
    // fails the load check below.
    auto read = [&](const char* name) {
        std::ifstream in(root + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    KPhoneConfig rules;
    ASSERT_TRUE(rules.load(read("res/phonecfg.json")));
    // With no rules the loops below would run zero times and the test would pass without checking
    // anything.
    ASSERT_FALSE(rules.getItems().empty()) << "an example rule set";
    for (const auto& rule : rules.getItems()) {
        std::vector<std::string> models = rule->getModels(), devices = rule->getDevices();
        // The blank entry adds an unknown model to those the rule lists, and it keeps the loops
        // running for a rule that lists none. A rule with two models and one device gives 3 x 2 x
        // 4 = 24 lookups.
        models.push_back("");
        devices.push_back("");
        // Even a model and device copied from the rule itself must not match at version 0.
        // FindCfg() searches the whole set, so null means that no rule matched, not just the one
        // named in the message.
        for (const auto& model : models)
            for (const auto& device : devices)
                for (const char* brand : {"", "LENOVO", "Dell Inc.", "QEMU"})
                    EXPECT_EQ(rules.FindCfg(model, device, brand, 0), nullptr) << rule->getName();
    }
    KMusicConfig music;
    EXPECT_TRUE(music.load(read("res/musicsrc.json")));
}

}  // namespace
