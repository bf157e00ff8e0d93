// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The game's report calls through the worker to the collector on loopback, and what stays in
// the cache when the collector is down or refuses.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <sstream>

#include "Game/Logic/ReportConsent.h"
#include "Report/KPacketReader.h"
#include "Report/KTrakkClient.h"
#include "Report/KTrakkWarper.h"
#include "Report/ReporterBase.h"
#include "ReportFixture.h"
#include "engine/storage/Settings.h"
#include "tools/collector/Collector.h"

using reporttest::ReportFixture;

// Joins the game's reporting code and a real collector in one process. Tests report through
// warper(), call waitIdle() so the worker has finished, and then compare the cache directory with
// the collector's database. startCollector ties the two sides together by writing the collector's
// address into the control file the reporter reads.
class EndToEndTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        // Fixed host answers make the device's values predictable, so that tests can look for them
        // in the stored rows.
        KTrakkHostHooks().getNetWork = [] { return std::string("3"); };
        KTrakkHostHooks().getPhoneNumber = [] { return std::string("5551234"); };
        KTrakkHostHooks().getModel = [] { return std::string("Desk 1"); };
        // Takes the lock because uploads are finished by the worker, while the test body reads the
        // outcomes on its own thread. The hook holds this, so the worker must be stopped before
        // the fixture is gone.
        KTrakkHostHooks().onUpload = [this](const KTrakkUploadOutcome& o) {
            std::lock_guard<std::mutex> lock(mutex_);
            outcomes_.push_back(o);
        };
        // The control file stays empty until startCollector knows the port and writes the real
        // one.
        install(reporttest::shippedFormat(), "");
    }
    void TearDown() override {
        reporttest::resetReporting();  // the worker stops before the collector goes
        collector_.reset();
        ReportFixture::TearDown();
    }
    // Starts a collector (port 0: any) and points the control file at it.
    void startCollector(int port, collector::ReplyMode mode) {
        // The assignment destroys an earlier collector before init opens the database. A second
        // call in one test is therefore a restart on the same file, with its rows still there.
        collector_ = std::make_unique<collector::Collector>();
        collector::Options o;
        o.port = port;
        o.dbPath = dir_ + "/collector.db";
        o.formatPath = root_ + "/res/ktrakk/kfmt.dat";
        o.product = 66;
        o.mode = mode;
        std::string error;
        ASSERT_TRUE(collector_->init(o, error)) << error;
        collector_->start();
        // Asks the running collector for its port, because with port 0 the number passed in is not
        // the one it listens on.
        pointAt(collector_->port());
    }
    void pointAt(int port) {
        install(reporttest::shippedFormat(),
                "[common]\nproduct=66\nserver0=http://127.0.0.1:" + std::to_string(port) + "/c/\n");
        // The reset comes after the new control file is in place, so that the reporter's next
        // start reads the new address.
        reporttest::resetReporting();
    }
    KTrakkWarper& warper() { return *KSingleton<KTrakkWarper>::Instance(); }
    // Uses EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    std::string dump() {
        std::ostringstream out;
        std::string error;
        EXPECT_TRUE(collector_->store().dump(out, error)) << error;
        return out.str();
    }
    // A complete game-show record in which only the source varies, so tests can tell rows apart by
    // it. The blanks in player_time and use_nun check that text comes through whole.
    static std::string gameshow(int source) {
        return "uptime=1700000000&firstplay=1&firstplay2=2&starttime=1700000001&network=3&installtime="
               "1600000000"
               "&player_time=2015-03-07 9:5:3&use_nun=a b&source=" +
               std::to_string(source);
    }

    std::unique_ptr<collector::Collector> collector_;
    std::mutex mutex_;
    std::vector<KTrakkUploadOutcome> outcomes_;
};

TEST_F(EndToEndTest, RecordsArriveWithTheirValuesAndLeaveTheCache) {
    startCollector(0, collector::ReplyMode::Ok);
    for (int source = 1; source <= 3; ++source)
        warper().reportData("noteblitz2_gameshow", gameshow(source).c_str(), true);
    // This is stored in the game-show table too, which makes the fourth row expected there.
    warper().reportTime(true, false, 1234, 2);
    KPlayerBeginInfo begin;
    begin.levelId = 12;
    begin.maxLevel = 14;
    begin.totalStar = 30;
    warper().reportGameBegin(begin);
    KPlayerEndInfo end;
    end.level = 12;
    end.score = 80;
    end.bestScore = 95;
    end.stars = 3;
    end.bestStars = 2;
    // The row holds whole seconds: 61999 ms is cut down to 61, not rounded up to 62.
    end.battleTimeMs = 61999;
    warper().reportGameEnd(end, 3);
    noteblitz2_mixerror mix;
    // The values are given by position, not by name. The second one, -7, is later looked for as
    // errdetail and shows that a negative number keeps its sign on the way.
    mix.setData({"2", "-7", "dev", "disp", "prod", "", "0", "0", "0", "0"});
    warper().reportData("noteblitz2_mixerror", mix.getData().c_str(), true);
    // Reports return before their upload is done. Without this wait the checks below would race
    // with the worker.
    warper().waitIdle();

    EXPECT_TRUE(cacheFiles().empty());
    EXPECT_EQ(collector_->rejectedPackets(), 0);
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_gameshow"), 4);
    // The begin and the end of a game are two rows of the same table. play_result tells them
    // apart: 0 for the begin and 1 for this end with 3 stars.
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_player"), 2);
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_mixerror"), 1);
    // Each accepted packet adds one public row, however many records it carries. The number of
    // packets depends on how the worker groups them, so it is compared and not fixed.
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_public"), collector_->acceptedPackets());
    std::string rows = dump();
    // Requests are processed in order: sources 1, 2, 3 arrive in that order.
    size_t s1 = rows.find("\"source\": 1,"), s2 = rows.find("\"source\": 2,"),
           s3 = rows.find("\"source\": 3,");
    // The comma in the searched text closes the number, so that source 1 can't be found inside a
    // longer one such as 12.
    ASSERT_NE(s1, std::string::npos) << rows;
    EXPECT_LT(s1, s2);
    EXPECT_LT(s2, s3);
    EXPECT_NE(rows.find("\"player_time\": \"2015-03-07 9:5:3\""), std::string::npos);
    EXPECT_NE(rows.find("\"use_nun\": \"a b\""), std::string::npos) << "scrambled text restored";
    EXPECT_NE(rows.find("\"network\": 3, \"installtime\": 1234"), std::string::npos) << "reportTime's row";
    EXPECT_NE(rows.find("\"use_nun\": \"5551234\""), std::string::npos);
    EXPECT_NE(rows.find("\"level_id\": 12, \"pass_record\": 2, \"play_result\": 0"), std::string::npos)
        << rows;
    EXPECT_NE(rows.find("\"level_id\": 12, \"pass_record\": 0, \"play_result\": 1, \"socre_type\": 3, "
                        "\"level_score\": 80"),
              std::string::npos);
    EXPECT_NE(rows.find("\"level_time1\": 61, \"level_star\": 3, \"level_coin1\": 12"), std::string::npos);
    // The best values are stored as they were passed in: max_star is 2 although this game earned 3
    // stars.
    EXPECT_NE(rows.find("\"max_score\": 95, \"max_star\": 2"), std::string::npos);
    EXPECT_NE(rows.find("\"errdetail\": -7"), std::string::npos);
    EXPECT_NE(rows.find("\"model\": \"Desk 1\""), std::string::npos);
}

TEST_F(EndToEndTest, IncompleteRecordsAreNotCached) {
    startCollector(0, collector::ReplyMode::Ok);
    // A value holding '&' breaks the text: the piece without '=' ends AddInfo early.
    warper().reportData("noteblitz2_gameshow",
                        "uptime=1&firstplay=1&use_nun=a&b&firstplay2=2&starttime=1&network=3&installtime=1"
                        "&player_time=x&source=1",
                        true);
    // A table that the format doesn't declare is dropped just as quietly as the broken record
    // above.
    warper().reportData("nosuch_table", "a=1", true);
    warper().waitIdle();
    EXPECT_TRUE(cacheFiles().empty());
    // Checks the collector as well as the cache, since an empty cache alone could also mean that
    // the records were sent.
    EXPECT_EQ(collector_->acceptedPackets(), 0);
}

struct FailureCase {
    const char* name;
    bool down;
    collector::ReplyMode mode;
};

// Runs the same course for each way an upload can fail: one record is reported while the collector
// fails, then a second one after it recovers. The first must stay in the cache until then and
// arrive together with the second.
class FailureTest : public EndToEndTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, CacheFilesStayUntilTheCollectorConfirms) {
    const FailureCase& c = GetParam();
    // Takes the current timings and changes one of them, so the others keep their values. The
    // short time-out keeps the hang case from holding up the test.
    KTrakkTimings t = KTrakkReporter::GetTimings();
    t.readTimeoutMs = 400;  // the hanging collector never answers
    KTrakkReporter::SetTimings(t);
    int port = 0;
    if (c.down) {
        // A collector is started only to get a free port and have it written into the control
        // file. Once it is gone, connections to that port are refused.
        startCollector(0, collector::ReplyMode::Ok);
        port = collector_->port();
        collector_.reset();  // nothing listens there now
    } else {
        startCollector(0, c.mode);
        port = collector_->port();
    }
    warper().reportData("noteblitz2_gameshow", gameshow(1).c_str(), true);
    warper().waitIdle();
    ASSERT_EQ(cacheFiles().size(), 1u) << c.name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ASSERT_EQ(outcomes_.size(), 1u);
        EXPECT_FALSE(outcomes_[0].confirmed);
        // The outcome names the very file that is still in the cache, so the host can tell which
        // records were not confirmed.
        EXPECT_EQ(outcomes_[0].files, std::vector<std::string>{cacheFiles()[0]});
    }

    if (c.down) {
        // Comes back on the same port, like a server after an outage. This also resets the
        // reporter, so the kept record has to be picked up from disk by a new start.
        startCollector(port, collector::ReplyMode::Ok);
    } else {
        // At most 0 instead of exactly 0, so a negative count also passes as nothing stored.
        EXPECT_LE(collector_->store().rowCount("noteblitz2_gameshow"), 0) << "nothing stored while failing";
        collector_->setMode(collector::ReplyMode::Ok);
    }
    // The second report is what triggers the next upload. Nothing here asks for the kept file by
    // name.
    warper().reportData("noteblitz2_gameshow", gameshow(2).c_str(), true);
    warper().waitIdle();
    EXPECT_TRUE(cacheFiles().empty()) << c.name;
    // Exactly 2 means that the first record was neither lost nor stored twice.
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_gameshow"), 2)
        << c.name << ": the kept record came along";
}

INSTANTIATE_TEST_SUITE_P(Modes, FailureTest,
                         ::testing::Values(FailureCase{"down", true, collector::ReplyMode::Ok},
                                           FailureCase{"result0", false, collector::ReplyMode::Result0},
                                           FailureCase{"status500", false, collector::ReplyMode::Status500},
                                           FailureCase{"garbage", false, collector::ReplyMode::Garbage},
                                           FailureCase{"hang", false, collector::ReplyMode::Hang}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ReportRows, PlayDateAndNetworkStatus) {
    struct tm t {};
    // tm counts years from 1900 and months from 0, so 115 and 2 mean March 2015. With tm_isdst at
    // -1, mktime works out daylight saving itself, and as the way back uses local time too, the
    // result holds in any time zone.
    t.tm_year = 2015 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    EXPECT_EQ(KTrakkWarper::formatPlayDate(static_cast<long long>(mktime(&t))), "2015-03-07 9:5:3");

    struct {
        const char* text;
        int status;
    } nets[] = {{"1", 1}, {"2", 1}, {"3", 2}, {"0", 0}, {"", 0}, {"x", 0}, {"4", 0}};
    // Networks 1 and 2 both give status 1, and 3 gives 2. Everything else gives 0, including empty
    // text, text that is no number, and 4.
    for (const auto& n : nets) {
        std::string text = n.text;
        KTrakkHostHooks().getNetWork = [text] { return text; };
        EXPECT_EQ(KTrakkWarper::getNetWorkStatus(), n.status) << "network \"" << n.text << "\"";
    }
    // This test has no fixture to clean up after it, so it puts the default hooks back itself for
    // the tests that follow.
    KTrakkHostHooks() = KTrakkHost();

    KPlayerEndInfo none;
    // An end without stars is reported as 2, next to 0 for a begin and 1 for an end with stars.
    EXPECT_EQ(GameEndReporter(none, 0).values().at("play_result"), "2") << "0 stars";
    KPlayerBeginInfo starred;
    starred.hasStarredRecord = true;
    // With a starred record pass_record is 1. The begin record in the test above leaves the flag
    // alone and is stored with 2.
    EXPECT_EQ(GameBeginReporter(starred).values().at("pass_record"), "1");
    ReporterBase base("t");
    base.set("z", "1");
    std::string data = base.getData();
    // "&z=1" is 4 characters long, so finding it at size minus 4 means that the text ends right
    // there.
    EXPECT_EQ(data.find("&z=1"), data.size() - 4) << "no trailing '&': " << data;
}

// A record is the game's to keep from the moment its report call returns: it is on disk
// although the worker is stuck on a server that never answers, stopping the worker keeps it,
// and the next run uploads it even when that run reports other tables only.
TEST_F(EndToEndTest, RecordsAreCachedBeforeTheCallReturnsAndOutliveAStop) {
    KTrakkTimings t = KTrakkReporter::GetTimings();
    // The time-out is 30 seconds, so the first upload is still hanging while the next records are
    // reported. A short one would let the worker go on and hide whether the later calls waited for
    // it.
    t.readTimeoutMs = 30000;
    KTrakkReporter::SetTimings(t);
    startCollector(0, collector::ReplyMode::Hang);
    warper().reportData("noteblitz2_gameshow", gameshow(1).c_str(), true);
    // There is no waitIdle before this check on purpose: the file must be there as soon as the
    // call returns.
    EXPECT_EQ(cacheFiles().size(), 1u);
    KPlayerBeginInfo begin;
    begin.levelId = 4;
    warper().reportGameBegin(begin);
    EXPECT_EQ(cacheFiles().size(), 2u) << "cached while the worker waits on the first upload";
    warper().reportData("noteblitz2_gameshow", gameshow(3).c_str(), true);
    EXPECT_EQ(cacheFiles().size(), 3u);
    reporttest::resetReporting();  // the game stops; the hanging upload is cut short
    EXPECT_EQ(cacheFiles().size(), 3u) << "stopping keeps every record";

    collector_->setMode(collector::ReplyMode::Ok);
    // The new run reports only to the game-show table. Together with the two records kept from
    // there that makes 3 rows, while the begin record has to be found in the cache without any new
    // player report.
    warper().reportTime(true, true, 77, 1);
    warper().waitIdle();
    EXPECT_TRUE(cacheFiles().empty());
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_gameshow"), 3);
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_player"), 1) << "a table this run did not report";
}

// The collector's side of exactly once: a resend is confirmed and not stored again, also by a
// restarted collector; a key is the device and the name together; bad key headers are refused.
TEST_F(EndToEndTest, TheCollectorStoresAResentRecordOnce) {
    startCollector(0, collector::ReplyMode::Ok);
    // One packet as the game sends it, taken off the wire.
    KTrakkClient c;
    // Initialize also loads the shared table format, which the public record below takes from the
    // singleton.
    ASSERT_TRUE(c.Initialize(KTrakkFile::getResPath().c_str()));
    c.SetTableName("noteblitz2_gameshow");
    ASSERT_TRUE(c.AddInfo(gameshow(5).c_str()));
    ASSERT_TRUE(c.Serialize());
    KStreamWriter packet;
    // Keeps room for the head, which is filled in last, once the records behind it are complete.
    packet.WriteBinary(nullptr, kTrakkPacketHeadSize);
    KSerialize pub;
    pub.SetDataFormat(KSingleton<KDataFormat>::Instance());
    pub.SetTableName("noteblitz2_public");
    // Every field of the public table needs a value, or the record would be incomplete and
    // Serialize would fail. What the values are doesn't matter here.
    for (const char* k : {"uuid", "xaid", "ver", "mcc", "mnc", "cl", "brand", "model", "serial"})
        pub.AddString(k, "x");
    for (const char* k : {"cn", "cn2", "prodid", "root", "capi"}) pub.AddInt(k, 1);
    ASSERT_TRUE(pub.Serialize());
    packet.WriteBinary(pub.GetBuffer(), pub.GetSize());
    packet.WriteBinary(c.GetStream(), static_cast<size_t>(c.GetSize()));
    // The 2 counts both records: the public one and the game-show one. Only the game-show record
    // is matched by a name in the header, so a packet like this takes one key.
    ASSERT_TRUE(KWritePacketHead(packet, 66, 2));
    std::string body(reinterpret_cast<const char*>(packet.GetStream()), packet.GetSize());

    // Sends the same bytes each time, so only the headers decide whether the record counts as new.
    // No reply gives a text that matches neither expected answer.
    auto post = [&](const std::string& device, const std::string& names) {
        httplib::Client http("127.0.0.1", collector_->port());
        httplib::Headers h;
        if (!names.empty()) h = {{kTrakkRecordsHeader, names}};
        // An empty device leaves the header out and does not send it empty. That is how the last
        // step arrives with names but without a device.
        if (!names.empty() && !device.empty()) h.emplace(kTrakkDeviceHeader, device);
        auto res = http.Post("/c/", h, body, "application/octet-stream");
        return res ? res->body : std::string("no reply");
    };
    const std::string ok = "[common]\nresult=1\n", refused = "[common]\nresult=0\n";
    struct Step {
        const char* what;
        std::string device, names, reply;
        int rows;  // game-show rows after the step
    } steps[] = {
        {"first upload", "dev-1", "3-1-2-3.ich", ok, 1},
        {"resend after a lost reply", "dev-1", "3-1-2-3.ich", ok, 1},
        {"the same name from another device", "dev-2", "3-1-2-3.ich", ok, 2},
        {"a sender without keys cannot be deduplicated", "", "", ok, 3},
        {"a key that is not a cache name", "dev-1", "../3-1-2-3.ich", refused, 3},
        {"more keys than records", "dev-1", "3-1-2-4.ich 3-1-2-5.ich", refused, 3},
        {"a device outside its encoding", "dev 1\r\nX: y", "3-1-2-6.ich", refused, 3},
        {"names but no device (would be keyed /name)", "", "3-1-2-7.ich", refused, 3},
    };
    // The steps build on each other, because rows is the running total. A refused step must leave
    // the total where it was, and so must a resend.
    for (const Step& s : steps) {
        EXPECT_EQ(post(s.device, s.names), s.reply) << s.what;
        EXPECT_EQ(collector_->store().rowCount("noteblitz2_gameshow"), s.rows) << s.what;
    }
    // Only the second step is a duplicate. The same name from dev-2 is a key of its own, and
    // refused packets don't count here.
    EXPECT_EQ(collector_->duplicateRecords(), 1);
    // The three are the first upload, the other device and the sender without keys.
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_public"), 3)
        << "a packet of resends adds no public row";

    startCollector(0, collector::ReplyMode::Ok);  // a restart on the same database
    EXPECT_EQ(post("dev-1", "3-1-2-3.ich"), ok);
    EXPECT_EQ(collector_->store().rowCount("noteblitz2_gameshow"), 3) << "keys outlive the collector";
}

// Connections that send nothing (half-open peers, stalled clients) must not hold the workers a
// healthy sender needs: its packet is answered while every one of them is still open, not
// after their read time-outs close them.
TEST_F(EndToEndTest, IdleConnectionsDoNotStarveAHealthySender) {
    startCollector(0, collector::ReplyMode::Ok);
    constexpr int kIdle = 200;   // more than any fixed pool of workers the server ever had
    std::vector<int> idle;
    for (int k = 0; k < kIdle; ++k) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(collector_->port()));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << k;
        idle.push_back(fd);
    }
    httplib::Client http("127.0.0.1", collector_->port());
    // Long enough for a late answer still to arrive. The test then fails on the closed connections
    // counted below, which names the cause, and not on a client time-out.
    http.set_read_timeout(std::chrono::seconds(60));
    auto res = http.Post("/c/", "", "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << "an empty packet, answered";
    int closed = 0;
    for (int fd : idle) {
        char byte;
        // Still open: nothing to read yet (EAGAIN), not the end of a stream the server closed.
        closed += ::recv(fd, &byte, 1, MSG_DONTWAIT) >= 0;
        ::close(fd);
    }
    // If the idle connections had held the workers, the post could only have been answered after
    // the server had closed some of them, and recv would have returned 0 for those.
    EXPECT_EQ(closed, 0) << "the answer waited for idle connections to time out";
}

// Until the player says yes, a report call keeps nothing and sends nothing, and no device id
// is asked for; --reports decides a run either way without changing the stored answer.
TEST_F(EndToEndTest, NothingLeavesBeforeThePlayerSaysYes) {
    startCollector(0, collector::ReplyMode::Ok);
    // Uses a settings file in the test's own home directory, so the stored answer is never that of
    // the person running the test.
    eng::Settings::instance().openFile(home_ + "/settings.json");
    // Atomic because the hook may be called on the worker's thread while the test reads the count.
    std::atomic<int> idAsked{0};
    KTrakkHostHooks().getUUID = [&idAsked] {
        ++idAsked;
        return std::string("device-1");
    };
    KTrakkHostHooks().reportsAllowed = [] { return ReportConsent::allowed(); };
    struct Case {
        const char* name;
        const char* stored;  // "" not asked yet
        int override;        // --reports: +1 on, -1 off
        bool sent;
    };
    // The order matters: the three cases that send nothing come first, so that the count of id
    // requests can still be checked against 0 before the first allowed case.
    const Case cases[] = {
        {"not asked yet", "", 0, false},        {"answered no", "no", 0, false},
        {"yes, but --reports off", "yes", -1, false}, {"no, but --reports on", "no", +1, true},
        {"answered yes", "yes", 0, true},
    };
    int rows = 0;
    for (const Case& c : cases) {
        if (*c.stored)
            eng::Settings::instance().setString(ReportConsent::kStoreKey, c.stored);
        else
            eng::Settings::instance().removeKey(ReportConsent::kStoreKey);
        // Follows the change of the stored answer, so each case starts from its own answer and its
        // own override.
        ReportConsent::configure(c.override, true);
        // The player is asked only when there is no stored answer and no override. A stored "no"
        // counts as an answer, so it is not asked again.
        EXPECT_EQ(ReportConsent::shouldAsk(), !*c.stored && c.override == 0) << c.name;
        warper().reportData("noteblitz2_gameshow", gameshow(1).c_str(), true);
        warper().reportTime(true, false, 1234, 2);
        warper().waitIdle();
        // An allowed case adds two game-show rows, one from reportData and one from reportTime,
        // and the total runs on through the cases.
        if (c.sent) rows += 2;
        // Holds for both outcomes: a refused record is never written, and a sent one is removed
        // once it is confirmed.
        EXPECT_TRUE(cacheFiles().empty()) << c.name;
        EXPECT_EQ(collector_->store().rowCount("noteblitz2_gameshow"), rows) << c.name;
        if (rows == 0) {
            EXPECT_EQ(idAsked.load(), 0) << c.name << ": a device id before any yes";
        }
    }
    // The counterpart to the check for 0: the hook is really asked once reports are allowed, so
    // the zeros above mean something.
    EXPECT_GT(idAsked.load(), 0);
    // The player's answer is stored as given, and an override never rewrites it.
    ReportConsent::configure(-1, true);
    // Answering yes under an override of -1 changes the stored answer but not this run. With the
    // override back at 0, the stored "yes" takes effect.
    ReportConsent::answer(true);
    EXPECT_FALSE(ReportConsent::allowed()) << "--reports off still decides this run";
    ReportConsent::configure(0, true);
    EXPECT_TRUE(ReportConsent::allowed());
    EXPECT_EQ(eng::Settings::instance().getString(ReportConsent::kStoreKey), "yes");
}
