// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Logic/CPlayerManger.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <ctime>
#include <vector>

#include "Base/Xstring.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CUserData.h"
#include "engine/base/Log.h"

namespace {

// Keeps the player's best results and counters in memory and mirrors them to the store through
// CUserData. The constructor seeds the records and init reads the saved values into them; after
// that, SetLevelRecord raises the records and saves both texts together. Reading the stars also
// reopens levels in CLevelManager and rebuilds the star total. This count of failed saves is
// shared by all instances and is not reset.
std::atomic<int> g_unsavedResults{0};


constexpr int kRecordLevels = 20;
constexpr int kOverflowLevel = 999;   // where values past the twentieth land
constexpr int kHPTimerMark = 30;

// The values of a saved record text: every piece that a '*' closes; text after the last '*'
// is not a value.
std::vector<std::string> recordValues(const std::string& text) {
    std::vector<std::string> values;
    size_t start = 0;
    size_t star;
    // "12*7*3" gives 12 and 7. "5**" gives 5 and an empty value, which still takes up a position
    // and so keeps later levels aligned.
    while ((star = text.find('*', start)) != std::string::npos) {
        values.push_back(text.substr(start, star - start));
        start = star + 1;
    }
    return values;
}

int levelOfValue(size_t k) {   // k counts from 1
    // The 20th value belongs to level 20; the 21st and 22nd both become 999.
    return k > static_cast<size_t>(kRecordLevels) ? kOverflowLevel : static_cast<int>(k);
}

// Scores are read as numbers with a fraction and truncated. A damaged store can hold any
// number, and the conversion is undefined outside int's range, so it is clamped first.
int truncateScore(float v) {
    // NaN fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(v)) return 0;
    if (v >= 2147483520.0f) return INT_MAX;   // the largest float below 2^31
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}

// Star sums saturate: a damaged store may hold a star count at int's limit.
int addClamped(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

// Seconds since the epoch in the game clock's 32-bit width.
int nowSeconds() { return static_cast<int>(std::time(nullptr)); }

}  // namespace

CPlayerManger::CPlayerManger() {
    // The saved texts carry positions, not level numbers, so unplayed levels need a record too.
    // With just 1 and 3 present, level 3's score would be written second and read back as level
    // 2's.
    for (int level = 1; level <= kRecordLevels; ++level) {
        auto r = std::make_unique<CLevelRecord>();
        r->level = level;
        records_[level] = std::move(r);
    }
    init();
}

CPlayerManger::~CPlayerManger() = default;

CUserData* CPlayerManger::userData() {
    CDataManager* data = CSingleton<CDataManager>::GetInstance();
    if (!data->hasUserDataMaker()) data->setUserDataMaker([] { return std::make_shared<CUserData>(); });
    return data->GetDynamicDataMgr();
}

void CPlayerManger::init() {
    ReadRecord();
    // Must come before ReadTotalStar: this step adds up the total from the single levels and
    // stores it, and ReadTotalStar then takes over the stored number.
    ReadLevelStar();
    ReduceHP();
    ReadCurCoin();
    ReadTotalStar();
    ReadGameTimes();
    ReadPhoneNum();
    ReadFirstTime();
    ReadInstallTime();
}

CLevelRecord* CPlayerManger::GetLevelRecord(int level) {
    auto it = records_.find(level);
    return it == records_.end() ? nullptr : it->second.get();
}

// Raises a best score but does not lower it, so of several values landing on level 999 the highest
// stays: 300 followed by 120 keeps 300.
void CPlayerManger::addLevelRecord(int level, int score) {
    CLevelRecord* r = GetLevelRecord(level);
    if (!r) {
        auto fresh = std::make_unique<CLevelRecord>();
        fresh->level = level;
        fresh->bestScore = score;
        records_[level] = std::move(fresh);
    } else if (r->bestScore < score) {
        r->bestScore = score;
    }
}

void CPlayerManger::ReadRecord() {
    std::vector<std::string> values = recordValues(userData()->GetLevelRecord());
    for (size_t k = 1; k <= values.size(); ++k) {
        addLevelRecord(levelOfValue(k), truncateScore(Xstring::StrToNum<float>(values[k - 1])));
    }
}

void CPlayerManger::ReadLevelStar() {
    std::vector<std::string> values = recordValues(userData()->GetLevelStar());
    if (values.empty()) {
        addLevelStar(1, 0);
        return;
    }
    for (size_t k = 1; k <= values.size(); ++k)
        addLevelStar(levelOfValue(k), Xstring::StrToNum<int>(values[k - 1]));
}

// SetMaxLevel assigns, so values must arrive in ascending level order for the highest level with a
// star to decide. Stars on levels 1 to 3 set the limit to 2, 3 and finally 4.
void CPlayerManger::addLevelStar(int level, int stars) {
    CLevelRecord* r = GetLevelRecord(level);
    if (!r) {
        auto fresh = std::make_unique<CLevelRecord>();
        fresh->level = level;
        fresh->bestStars = stars;
        records_[level] = std::move(fresh);
        totalStar_ = addClamped(totalStar_, stars);
    } else if (r->bestStars < stars) {
        r->bestStars = stars;
        totalStar_ = addClamped(totalStar_, stars);
    }
    // A level with a star opens the next one.
    if (stars > 0) CSingleton<CLevelManager>::GetInstance()->SetMaxLevel(level + 1);
    userData()->SetTotalStar(totalStar_);
    eng::logInfo("收集的总星星:%d", totalStar_);
}

void CPlayerManger::SetLevelRecord(const CLevelRecord* record) {
    if (!record) return;
    bool changed = false;
    if (CLevelRecord* r = GetLevelRecord(record->level)) {
        // The new result is taken from score and stars; the incoming record's own bestScore and
        // bestStars are not read.
        if (r->bestScore < record->score) {
            r->bestScore = record->score;
            changed = true;
        }
        if (r->bestStars < record->stars) {
            r->bestStars = record->stars;
            changed = true;
        }
    } else {
        auto fresh = std::make_unique<CLevelRecord>();
        fresh->level = record->level;
        fresh->bestScore = record->score;
        fresh->bestStars = record->stars;
        records_[record->level] = std::move(fresh);
        changed = true;
    }
    // One flush for both texts: a kill between two would keep the score without the stars
    // that unlock the next level.
    lastResultSaved_ = true;
    if (changed && !userData()->SetLevelResult(RecordText(), LevelStarText())) {
        // The raised bests stay in records_, and since the texts are built from the whole map, the
        // next result that changes something writes them again.
        lastResultSaved_ = false;
        g_unsavedResults.fetch_add(1);
        eng::logError("the result of level %d could not be saved", record->level);
    }
}

int CPlayerManger::UnsavedResults() { return g_unsavedResults.load(); }

std::string CPlayerManger::RecordText() const {
    std::string text;
    // std::map iterates by ascending level, which is the order ReadRecord counts on when it turns
    // positions back into levels.
    for (const auto& [level, r] : records_) text += std::to_string(r->bestScore) + "*";
    return text;
}

std::string CPlayerManger::LevelStarText() const {
    std::string text;
    for (const auto& [level, r] : records_) text += std::to_string(r->bestStars) + "*";
    return text;
}


int CPlayerManger::GetTotalStar() const {
    int total = 0;
    // Summed anew from the records, because SetLevelRecord raises stars without touching
    // totalStar_.
    for (const auto& [level, r] : records_) total = addClamped(total, r->bestStars);
    return total;
}

void CPlayerManger::ReduceHP() {
    hp_ = userData()->GetCurHP();
    if (hp_ <= 0) {
        eng::logInfo("游戏冻结中");
        userData()->SetCurHP(hp_);
        return;
    }
    if (hp_ == kHPTimerMark) hpTime_ = nowSeconds();
    ++hp_;
    userData()->SetCurHP(hp_);
}

void CPlayerManger::ReadCurCoin() { coin_ = userData()->GetCurCoin(); }
void CPlayerManger::ReadTotalStar() { totalStar_ = userData()->GetTotalStar(); }
void CPlayerManger::ReadGameTimes() { gameTimes_ = userData()->GetStartTimes(); }
void CPlayerManger::ReadPhoneNum() { phoneNum_ = userData()->GetPhoneNum(); }
void CPlayerManger::ReadFirstTime() { firstTime_ = userData()->GetFirstStartTime(); }
// With nothing stored the getter gives the current time, and reading does not store it. Until
// SetInstallTime is called, each start therefore sees its own time.
void CPlayerManger::ReadInstallTime() { installTime_ = userData()->GetInstallTime(); }

void CPlayerManger::SetGameTimes() {
    ++gameTimes_;
    userData()->SetStartTimes(gameTimes_);
}

void CPlayerManger::SetPhoneNum(const std::string& number) {
    phoneNum_ = number;
    userData()->SetPhoneNum(number);
}

void CPlayerManger::SetFirstTime(const std::string& date) {
    firstTime_ = date;
    userData()->SetFirstStartTime(date);
}

void CPlayerManger::SetInstallTime(int seconds) {
    installTime_ = seconds;
    userData()->SetInstallTime(seconds);
}
