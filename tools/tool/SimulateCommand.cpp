// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool simulate: plays one level without drawing, the way the battle state and the
// battle scene drive it (level gate, field set-up, the fixed 1/60 s battle clock, the command
// queue, the note player), with a bot in place of the player's fingers. Level designers use it
// to check that a level's star thresholds can be reached and how fast its tempo climbs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Game/Core/command/CmdManager.h"
#include "Game/Core/command/MotionCmds.h"
#include "Game/Core/command/TouchCmds.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KMusicPlayer.h"
#include "Game/Core/music/KNoteOutput.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CPlayerManger.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/platform/FileUtil.h"
#include "engine/scene/Scheduler.h"
#include "engine/storage/Settings.h"
#include "tools/tool/MusicJson.h"
#include "tools/tool/ToolCommand.h"
#include "tools/tool/ToolHome.h"
#include "tools/tool/ToolInput.h"
#include "tools/tool/ToolOptionParsers.h"

namespace tool {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr double kMaxSimulatedSeconds = 86400;

struct Options {
    std::string res = defaultResourceRoot();
    std::string home;
    int level = -1;
    unsigned seed = 1;
    std::string botText = "perfect";
    enum Kind { kPerfect, kMiss, kWrong } bot = kPerfect;
    int botRow = 0;
    float maxSeconds = 60.0f;
};

struct Note {
    float t;
    std::string path;
};

// Every note the player sounds, stamped with the battle clock; nothing reaches a device.
class NoteRecorder : public KNoteOutput {
public:
    bool mixerPlay(const std::string& path) override {
        notes.push_back({clock, path});
        return true;
    }
    bool mixerPreload(const std::string&) override { return true; }
    void mixerPreloadFinished() override {}
    bool enginePreload(const std::string&) override { return true; }
    void enginePlay(const std::string&, float) override {}

    float clock = 0.0f;
    std::vector<Note> notes;
};

bool parseInt(const std::string& text, int* out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = std::atoi(text.c_str());
    return true;
}

bool parseBot(const std::string& text, Options* o) {
    o->botText = text;
    if (text == "perfect") {
        o->bot = Options::kPerfect;
        return true;
    }
    auto withRow = [&](const char* prefix, Options::Kind kind) {
        const std::string p = prefix;
        if (text.rfind(p, 0) != 0) return false;
        int k = 0;
        if (!parseInt(text.substr(p.size()), &k) || k < 1) return false;
        o->bot = kind;
        o->botRow = k;
        return true;
    };
    return withRow("miss:", Options::kMiss) || withRow("wrong:", Options::kWrong);
}

bool parseArgs(const std::vector<std::string>& args, Options* o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (!hasValue) return false;
        const std::string& v = args[++i];
        int n = 0;
        if (a == "--res") {
            o->res = v;
        } else if (a == "--home") {
            o->home = v;
        } else if (a == "--level") {
            if (!parseInt(v, &n)) return false;
            o->level = n;
        } else if (a == "--seed") {
            if (!parseInt(v, &n)) return false;
            o->seed = static_cast<unsigned>(n);
        } else if (a == "--bot") {
            if (!parseBot(v, o)) return false;
        } else if (a == "--max-seconds") {
            char* end = nullptr;
            const double t = std::strtod(v.c_str(), &end);
            // A day is beyond any song; a larger figure (or inf, nan) is a typing error, and
            // would overflow the frame count.
            if (end == v.c_str() || *end != '\0' || !std::isfinite(t) || !(t >= 0) || t > kMaxSimulatedSeconds) {
                std::fprintf(stderr, "simulate: --max-seconds takes 0 to %.0f seconds, not %s\n", kMaxSimulatedSeconds,
                             v.c_str());
                return false;
            }
            o->maxSeconds = static_cast<float>(t);
        } else {
            return false;
        }
    }
    return o->level >= 0;
}

std::string makeTempDir() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "noteblitz-sim-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

int fail(const std::string& message) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("ok");
    w.Bool(false);
    w.Key("error");
    w.String(message.c_str());
    w.EndObject();
    printJson(buffer);
    return 1;
}

// The fingers: reads the model after each frame, as a player looks at the screen, and pushes
// touch commands stamped with that frame's clock, as the table view does.
class Bot {
public:
    explicit Bot(const Options& o) : options_(o) {}

    void act(float clock) {
        BattleField* field = BattleField::getInstance();
        auto* table = static_cast<TableNode*>(field->getNode("tableNode"));
        if (!table) return;
        releaseHolds(clock);
        tapBig(clock);
        if (stopped_ || (started_ && clock >= options_.maxSeconds)) {
            stopped_ = true;
            return;
        }
        if (!started_) {
            // The first playable row starts the battle.
            if (RowNode* first = table->getChildByIndex(1)) decide(first, clock, 0.0f);
            started_ = true;
            return;
        }
        const float offset = table->getMoveDis() + (clock - table->getLastUpdateTime()) * field->getSpeed();
        float edge = -offset;
        bool pastLast = !last_ || indexOf(table, last_.get()) < 0;
        for (int i = 0; i < table->getSize(); ++i) {
            RowNode* row = table->getChildByIndex(i);
            const float rowEdge = edge;
            edge += row->getHeight();
            if (!pastLast) {
                pastLast = row == last_.get();
                continue;
            }
            if (rowEdge > 0) break;   // not at the bottom line yet
            if (row->getType() == ROW_BLANK || row->getIsTouched()) continue;
            decide(row, clock, -rowEdge);
        }
    }

    int pressedRows() const { return pressed_; }

private:
    static int indexOf(const TableNode* table, const RowNode* row) {
        for (int i = 0; i < table->getSize(); ++i)
            if (table->getChildByIndex(i) == row) return i;
        return -1;
    }

    static void push(float t, RowNode* row, int lattice, float offset, TileTouchType type) {
        CmdManager::getInstance()->push(TouchCmdFactory::getInstance()->create(t, row, lattice, offset, type));
    }

    static int lowestBit(unsigned lattice) {
        for (int k = 0; k < 32; ++k)
            if (lattice & (1u << k)) return 1 << k;
        return 1;
    }

    void decide(RowNode* row, float clock, float below) {
        last_ = row;
        ++seen_;
        if (options_.bot == Options::kMiss && seen_ == options_.botRow) return;
        if (options_.bot == Options::kWrong && seen_ == options_.botRow) {
            const int columns = BattleField::getInstance()->getColumn();
            for (int k = 0; k < columns; ++k) {
                if (!(row->getLattice() & (1u << k))) {
                    push(clock, row, 1 << k, 1.0f, TILE_TOUCH_PRESS);
                    break;
                }
            }
            return;
        }
        ++pressed_;
        switch (row->getType()) {
        case ROW_LONG:
        case ROW_ACCOMPANY:
            // A held tile is pressed at its lower end: the offset is how far that end has
            // already passed the line.
            push(clock, row, lowestBit(row->getLattice()), below, TILE_TOUCH_PRESS);
            holds_.push_back(row);
            break;
        case ROW_DOUBLE:
        case ROW_DOUBLE_LONG:
            for (int k = 0; k < 32; ++k)
                if (row->getLattice() & (1u << k)) push(clock, row, 1 << k, 1.0f, TILE_TOUCH_PRESS);
            break;
        case ROW_BIG:
            big_ = row;
            bigTaps_ = row->getTouchTimes();
            tapBig(clock);
            break;
        default:
            push(clock, row, lowestBit(row->getLattice()), 1.0f, TILE_TOUCH_PRESS);
            break;
        }
    }

    void tapBig(float clock) {
        if (!big_ || bigTaps_ <= 0 || bigTappedAt_ == clock) return;
        push(clock, big_.get(), lowestBit(big_->getLattice()), 1.0f, TILE_TOUCH_PRESS);
        bigTappedAt_ = clock;
        if (--bigTaps_ == 0) big_.reset();
    }

    void releaseHolds(float clock) {
        BattleField* field = BattleField::getInstance();
        for (size_t i = 0; i < holds_.size();) {
            RowNode* row = holds_[i].get();
            // The press has not been judged yet while the row is still untouched.
            if (row->getIsTouched() && field->getMovedDistanceAt(clock) - row->getTouchBeginDis() >= row->getHeight()) {
                push(clock, row, 1, 0.0f, TILE_TOUCH_RELEASE);
                holds_.erase(holds_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }

    const Options& options_;
    bool started_ = false;
    bool stopped_ = false;
    int seen_ = 0;      // rows the bot meant to press, the first playable row being 1
    int pressed_ = 0;   // rows it did press
    eng::RefPtr<RowNode> last_;
    std::vector<eng::RefPtr<RowNode>> holds_;
    eng::RefPtr<RowNode> big_;
    int bigTaps_ = 0;
    float bigTappedAt_ = -1.0f;
};

int runSimulate(const std::vector<std::string>& args) {
    Options o;
    if (!parseArgs(args, &o)) {
        std::fprintf(stderr,
                     "usage: noteblitz-tool simulate [--res DIR] [--home DIR] --level N [--seed S] "
                     "[--bot perfect|miss:K|wrong:K] [--max-seconds T]\n");
        return 2;
    }
    eng::setLogLevel(eng::LogLevel::Warn);

    std::string home = o.home;
    if (home.empty()) home = makeTempDir();
    if (home.empty()) return fail("cannot create a home directory");
    std::error_code ec;
    std::filesystem::create_directories(home, ec);

    eng::FileUtil& files = eng::FileUtil::instance();
    files.setResourceRoot(o.res);
    files.addSearchPath("res");
    files.setWritablePath(home);
    static host::HomeLock& lock = *new host::HomeLock;   // held to the process's end
    if (!lockHome(home, lock, "simulate")) return 1;
    eng::Settings::instance().openFile(eng::joinPath(home, "settings.json"));

    CDataManager* data = CDataManager::GetInstance();
    data->LoadData(DB_LEVEL, "level.csv");
    data->LoadData(DB_LANGUAGE, "language.csv");
    if (!data->LoadData(DB_MUSIC, "music.csv")) return fail("music table not found under " + o.res);
    data->LoadData(DB_PLAY, "play.csv");
    data->LoadData(DB_PLUS, "plus.csv");
    data->LoadData(DB_ANIMATION, "Animation.csv");

    // Notes go to the recorder and their stepped styles run on the battle's own clock.
    // Both outlive the command on purpose: the music manager's note-preload thread holds the
    // output and the manager keeps its start timer's scheduler until the process exits.
    static NoteRecorder& recorder = *new NoteRecorder;
    static eng::Scheduler& scheduler = *new eng::Scheduler;
    recorder.notes.clear();
    KNoteOutput::setCurrent(&recorder);
    KNoteOutput::setScheduler(&scheduler);

    eng::seedRandom(o.seed);
    CPlayerManger profile;   // reads the progress under --home, which also unlocks levels
    CBattleSettlement settlement;
    settlement.setProfile(&profile);
    // No usage report from a design tool: the record is in the output instead.
    settlement.setGameEndReporter([](const CLevelRecord&, long long) {});

    struct BpmChange {
        float t;
        int bpm;
    };
    std::vector<BpmChange> bpmChanges;
    ChangeBPMCmd::setListener([&](float t, int bpm) { bpmChanges.push_back({t, bpm}); });

    int status = 0;
    CLevelInfo level;
    BattleField* field = BattleField::getInstance();
    field->setSettlement(&settlement);
    installBattleCommands();
    if (!CLevelManager::GetInstance()->LoadLeve(o.level, level)) {
        status = fail("level " + std::to_string(o.level) + " is locked");
    } else if (level.id == 0) {
        status = fail("level " + std::to_string(o.level) + " has no definition");
    } else if (!field->setupData(level, false)) {
        status = fail("level " + std::to_string(o.level) + ": its song has nothing to play");
    }
    // The music manager (made by the set-up) would start preloading notes into the mixer on
    // this scheduler; a headless run needs none of that.
    scheduler.unscheduleAll();
    eng::AutoreleasePool::current().drain();
    if (status != 0) {
        ChangeBPMCmd::setListener({});
        KNoteOutput::setCurrent(nullptr);
        KNoteOutput::setScheduler(nullptr);
        field->setSettlement(nullptr);
        return status;
    }
    // The battle scene's frame, without the views.
    Bot bot(o);
    float clock = 0.0f;
    float stepSum = 0.0f;
    int stepCount = 0;
    bool dead = false;
    // A run that never starts or never ends (a bot that skips the first row, a song of rests)
    // stops after this many frames.
    const long maxFrames = static_cast<long>((o.maxSeconds + 120.0f) * 60.0f);
    int score = 0, innings = 0, deadKind = 0, deadLattice = 0, code = 0;
    for (long frame = 0; frame < maxFrames; ++frame) {
        scheduler.beginFrame();
        float step = kFrame;
        if (field->getPhase() == PHASE_RUNNING) {
            stepSum += step;
            stepCount += 1;
            step = stepSum / stepCount;
            clock += step;
        }
        if (field->getIsDead()) {
            dead = true;
            break;
        }
        recorder.clock = clock;
        CmdManager::getInstance()->update(clock);
        if (KMusicPlayer* player = field->getPlayer()) player->UpdateTime(step);
        // One background task a frame, newest first, as the scene takes them.
        if (field->getTaskSize() > 0) field->popLastTask();
        scheduler.update(step);
        if (!field->getIsDead()) bot.act(clock);
        eng::AutoreleasePool::current().drain();
    }

    score = settlement.GetScore();
    innings = settlement.GetInnings();
    if (dead) {
        if (RowNode* row = field->getDeadRow()) deadKind = row->getType();
        deadLattice = field->getDeadLattice();
        code = settlement.GetPositionCode();
        // How the table view ends a battle.
        settlement.SetBattleTime(static_cast<long long>(clock * 1000));
        field->reset();
        CmdManager::getInstance()->reset();
        settlement.battleOver();
    } else {
        field->reset();
        CmdManager::getInstance()->reset();
    }
    // Unscheduling hands the timers' targets (note cells still stepping) to the pool, so the
    // pool is drained after it.
    scheduler.unscheduleAll();
    eng::AutoreleasePool::current().drain();
    ChangeBPMCmd::setListener({});
    KNoteOutput::setCurrent(nullptr);
    KNoteOutput::setScheduler(nullptr);
    field->setSettlement(nullptr);

    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("level");
    w.Int(o.level);
    w.Key("song");
    w.String(settlement.GetMusicName().c_str());
    w.Key("seed");
    w.Uint(o.seed);
    w.Key("bot");
    w.String(o.botText.c_str());
    w.Key("clock");
    w.Double(clock);
    w.Key("score");
    w.Int(score);
    w.Key("innings");
    w.Int(innings);
    w.Key("stars");
    w.Int(dead ? settlement.GetLastRecord().stars : settlement.GetStars());
    w.Key("rows");
    w.Int(bot.pressedRows());
    w.Key("bpm_changes");
    w.StartArray();
    for (const BpmChange& c : bpmChanges) {
        w.StartObject();
        w.Key("t");
        w.Double(c.t);
        w.Key("bpm");
        w.Int(c.bpm);
        w.EndObject();
    }
    w.EndArray();
    w.Key("notes");
    w.StartArray();
    for (const Note& n : recorder.notes) {
        w.StartObject();
        w.Key("t");
        w.Double(n.t);
        w.Key("path");
        w.String(n.path.c_str());
        w.EndObject();
    }
    w.EndArray();
    w.Key("dead");
    if (dead) {
        w.StartObject();
        w.Key("kind");
        w.Int(deadKind);
        w.Key("lattice");
        w.Int(deadLattice);
        w.Key("text");
        w.String(deadLattice == 0 ? "miss" : "wrong");
        w.Key("code");
        w.Int(code);
        w.EndObject();
    } else {
        w.Null();
    }
    w.Key("record");
    if (dead) {
        const CLevelRecord& r = settlement.GetLastRecord();
        w.StartObject();
        w.Key("level");
        w.Int(r.level);
        w.Key("best_score");
        w.Int(r.bestScore);
        w.Key("best_stars");
        w.Int(r.bestStars);
        w.Key("score");
        w.Int(r.score);
        w.Key("stars");
        w.Int(r.stars);
        w.Key("music_name");
        w.String(r.musicName.c_str());
        w.Key("total_stars");
        w.Int(r.totalStars);
        w.Key("last_kind");
        w.Int(r.lastKind);
        w.Key("position_code");
        w.Int(r.positionCode);
        w.EndObject();
    } else {
        w.Null();
    }
    w.EndObject();
    printJson(buffer);
    return 0;
}

const ToolCommandRegistrar registrar(
    {"simulate", "simulate [--res DIR] [--home DIR] --level N [--seed S] [--bot perfect|miss:K|wrong:K] [--max-seconds T]",
     "play a level headless with a bot and print score, innings, stars, tempo and notes as JSON", runSimulate});

}  // namespace

bool parseSimulateOptions(const std::vector<std::string>& args) {
    Options o;
    return parseArgs(args, &o);
}

}  // namespace tool
