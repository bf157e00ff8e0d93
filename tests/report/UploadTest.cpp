// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Packets and uploads: the head, the public record, the 3 KB cut, sampling and the CRC in
// the name, against a loopback server that records what it receives.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "Report/KPacketReader.h"
#include "Report/KTrakkClient.h"
#include "ReportFixture.h"

using reporttest::ReportFixture;

namespace {

class CaptureServer {
public:
    CaptureServer() {
        server_.Post("/c/", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            bodies_.push_back(req.body);
            keys_.push_back(req.get_header_value(kTrakkRecordsHeader));
            devices_.push_back(req.has_header(kTrakkDeviceHeader) ? req.get_header_value(kTrakkDeviceHeader)
                                                                  : std::string("<none>"));
            res.set_content(reply_, "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CaptureServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<std::string> bodies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_;
    }
    std::vector<std::string> keys() {
        std::lock_guard<std::mutex> lock(mutex_);
        return keys_;
    }
    std::vector<std::string> devices() {
        std::lock_guard<std::mutex> lock(mutex_);
        return devices_;
    }
    void setReply(const std::string& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = r;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::vector<std::string> keys_;  // the record names header of each packet
    std::vector<std::string> devices_;  // the device header of each packet, "<none>" without one
    std::string reply_ = "[common]\nresult=1\n";
};

// Each line names a table with its index, then its fields in order. Tests address fields by
// position: counting uuid as 0, model is 12 and serial is 13.
const char* kFormat =
    "noteblitz2_public:1 uuid:string xaid:string ver:string mcc:string mnc:string cl:string cn:int cn2:int "
    "prodid:int root:byte capi:int brand:string model:string serial:string\n"
    "big:5 s:string\n"
    "rare:6 n:int\n";

}  // namespace

class UploadTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        KTrakkHostHooks().getModel = [] { return std::string("Desk 1"); };
        // Every home has its id; without one a packet carries no record keys at all.
        KTrakkHostHooks().getUUID = [] { return std::string("3f2a9c1e-77b0-4a11-8c00-0000000000a1"); };
        install(kFormat, control(""));
    }
    std::string control(const std::string& extra) const {
        return "[common]\nproduct=66\nserver0=http://127.0.0.1:" + std::to_string(server_.port()) + "/c/\n" +
               "server1=http://127.0.0.1:1/c/\n" + extra;
    }
    std::string writeRecord(const char* table, const std::string& info) {
        KTrakkClient c;
        EXPECT_TRUE(c.Initialize(KTrakkFile::getResPath().c_str()));
        c.SetTableName(table);
        EXPECT_TRUE(c.AddInfo(info.c_str()));
        EXPECT_TRUE(c.WriteCache());
        return c.GetLastCacheFile();
    }
    std::vector<KRecord> split(const std::string& body, KPacketHead& head) {
        std::vector<KRecord> records;
        std::string error;
        EXPECT_TRUE(KSplitPacket(*KSingleton<KDataFormat>::Instance(),
                                 reinterpret_cast<const uint8_t*>(body.data()), body.size(), 66, head,
                                 records, error))
            << error;
        return records;
    }
    CaptureServer server_;
};

TEST_F(UploadTest, PacketsCarryHeadPublicRecordAndAreCutPast3071Bytes) {
    const size_t kText = 700;  // each record: 2 + 2 + 700 bytes
    for (int i = 0; i < 9; ++i) writeRecord("big", "s=" + std::string(kText, static_cast<char>('a' + i)));
    KTrakkReporter reporter;
    ASSERT_TRUE(reporter.InitializeWithPath(KTrakkFile::getResPath().c_str()));
    ASSERT_TRUE(reporter.ReportCache("big"));

    auto bodies = server_.bodies();
    ASSERT_GE(bodies.size(), 2u);
    size_t publicSize = 0, total = 0;
    for (size_t p = 0; p < bodies.size(); ++p) {
        const std::string& b = bodies[p];
        ASSERT_GE(b.size(), 10u);
        EXPECT_EQ(static_cast<uint8_t>(b[2]), 1);
        EXPECT_EQ(static_cast<uint8_t>(b[3]), 66);
        KPacketHead head;
        auto records = split(b, head);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].tableName, "noteblitz2_public") << "packet " << p;
        EXPECT_EQ(records[0].fields[12].text, "Desk 1");
        EXPECT_EQ(records[0].fields[13].text, "gp");
        publicSize = b.size() - 10 - (records.size() - 1) * (4 + kText);
        // Files are added until the packet passes the limit: without its last record it did not.
        EXPECT_LE(b.size() - (4 + kText), KTrakkReporter::kPacketLimit) << "packet " << p;
        if (p + 1 < bodies.size()) {
            EXPECT_GT(b.size(), KTrakkReporter::kPacketLimit) << "packet " << p;
        }
        total += records.size() - 1;
    }
    EXPECT_GT(publicSize, 2u);
    EXPECT_EQ(total, 9u);
    EXPECT_TRUE(cacheFiles().empty()) << "every file was in a confirmed packet";
    // The collector keys each record on this device and the record's name: every packet names
    // the home's own id, the one in its public record.
    for (const std::string& d : server_.devices()) EXPECT_EQ(d, "3f2a9c1e-77b0-4a11-8c00-0000000000a1");
}

// Without a device id there is nothing to key the records on: no header at all, rather than an
// empty device that every such sender would share.
TEST_F(UploadTest, ASenderWithoutADeviceIdSendsNoKeys) {
    KTrakkHostHooks().getUUID = nullptr;
    writeRecord("big", "s=one");
    KTrakkReporter reporter;
    ASSERT_TRUE(reporter.InitializeWithPath(KTrakkFile::getResPath().c_str()));
    ASSERT_TRUE(reporter.ReportCache("big"));
    ASSERT_EQ(server_.devices().size(), 1u);
    EXPECT_EQ(server_.devices()[0], "<none>");
    EXPECT_EQ(server_.keys()[0], "");
    EXPECT_TRUE(cacheFiles().empty()) << "stored and confirmed as before";
}

TEST_F(UploadTest, Probability0AndWrongCrcAreNotSentButGoWithTheConfirmedPacket) {
    install(kFormat, control("[rare]\nprobability=0\n"));
    // The singletons are rebuilt after the second install so that no control data loaded earlier
    // hides the new probability.
    reporttest::resetReporting();
    std::string rare = writeRecord("rare", "n=1");
    std::string big = writeRecord("big", "s=kept");
    std::string forged = writeRecord("big", "s=forged");
    std::string name = forged.substr(forged.rfind('/') + 1);
    // A cache name starts with the table index and the CRC, each followed by a dash. Searching
    // from position 2 skips the dash after the single digit 5, so for 5-0a1b2c3d-x the tail kept
    // is -x and only the CRC changes.
    std::string wrong = cacheDir() + "5-deadbeef" + name.substr(name.find('-', 2));
    std::filesystem::rename(forged, wrong);

    KTrakkReporter reporter;
    ASSERT_TRUE(reporter.InitializeWithPath(KTrakkFile::getResPath().c_str()));
    ASSERT_TRUE(reporter.ReportCache("rare"));
    EXPECT_TRUE(server_.bodies().empty()) << "a packet no file contributed to is not sent";
    EXPECT_EQ(cacheFiles().size(), 3u);

    ASSERT_TRUE(reporter.ReportCache(nullptr));
    auto bodies = server_.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    KPacketHead head;
    auto records = split(bodies[0], head);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(head.count, 2);
    EXPECT_EQ(records[1].fields[0].text, "kept");
    EXPECT_TRUE(cacheFiles().empty())
        << "the sampled-out and the forged file were named in the confirmed tag";
}

TEST_F(UploadTest, Result0KeepsFilesAndRepliesCannotDeleteOutsideTheCache) {
    writeRecord("big", "s=one");
    server_.setReply("[common]\nresult=0\n");
    KTrakkReporter reporter;
    ASSERT_TRUE(reporter.InitializeWithPath(KTrakkFile::getResPath().c_str()));
    // The call succeeds because the packet was sent and answered; result=0 only means that the
    // server did not confirm it, so the file stays.
    ASSERT_TRUE(reporter.ReportCache("big"));
    ASSERT_EQ(server_.bodies().size(), 1u);
    EXPECT_EQ(cacheFiles().size(), 1u);
    EXPECT_EQ(reporter.GetResultValue("common", "result"), "0");

    // A name from outside the listing that tries to leave the cache directory is refused.
    reporttest::writeFile(home_ + "/victim.ich", "x");
    // The cache is home_/ktrakk/, so this relative name would resolve to the file just written one
    // level up.
    EXPECT_FALSE(reporter.ReportCacheFile("../victim.ich"));
    EXPECT_FALSE(reporter.ReportCacheFile("/etc/passwd"));
    server_.setReply("[common]\nresult=1\n");
    ASSERT_TRUE(reporter.ReportCacheFile(cacheFiles()[0].c_str()));
    EXPECT_TRUE(cacheFiles().empty()) << "deleted once confirmed";
    EXPECT_TRUE(std::filesystem::exists(home_ + "/victim.ich"));
    KPacketHead head;
    EXPECT_EQ(split(server_.bodies().back(), head).size(), 2u);
}

TEST_F(UploadTest, AddStreamAndReportSendDirectRecords) {
    KTrakkClient c;
    ASSERT_TRUE(c.Initialize(KTrakkFile::getResPath().c_str()));
    c.SetTableName("rare");
    c.AddInt("n", 42);
    ASSERT_TRUE(c.Serialize());
    KTrakkReporter reporter;
    ASSERT_TRUE(reporter.InitializeWithPath(KTrakkFile::getResPath().c_str()));
    ASSERT_TRUE(reporter.AddStream(c.GetStream(), c.GetSize()));
    ASSERT_TRUE(reporter.AddStream(c.GetStream(), c.GetSize()));
    // Table index 99, low byte first, is not declared in kFormat.
    const uint8_t undeclared[3] = {99, 0, 1};
    EXPECT_FALSE(reporter.AddStream(undeclared, 3));
    ASSERT_TRUE(reporter.Report());
    ASSERT_EQ(server_.bodies().size(), 1u);
    KPacketHead head;
    auto records = split(server_.bodies()[0], head);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(head.count, 3) << "public record plus two";
    EXPECT_EQ(records[2].fields[0].number, 42);
    EXPECT_FALSE(reporter.Report()) << "the pending stream was cleared";
}

TEST(PacketSplit, RejectsEveryBadHead) {
    KDataFormat f;
    ASSERT_TRUE(f.Parse("t:3 n:byte\n"));
    KStreamWriter w;
    // Room for the head is taken first and filled in last, because the length, the record count
    // and the CRC depend on the records that follow.
    w.WriteBinary(nullptr, kTrakkPacketHeadSize);
    const uint8_t rec[3] = {3, 0, 9};
    w.WriteBinary(rec, 3);
    w.WriteBinary(rec, 3);
    KWritePacketHead(w, 66, 2);
    std::string good(reinterpret_cast<const char*>(w.GetStream()), w.GetSize());
    // Each case changes one byte of the 16-byte packet: offsets 0 to 9 lie in the head, 10 turns
    // table index 3 into the undeclared 4, and 12 turns the field value 9 into 10.
    struct Case {
        size_t offset;
        int delta;
        const char* why;
    } cases[] = {{0, 1, "length"},
                 {2, 1, "value 1"},
                 {3, 1, "product"},
                 {4, 1, "record count"},
                 {6, 1, "crc"},
                 {10, 1, "table index"},
                 {12, 1, "body changed under the crc"}};
    KPacketHead head;
    std::vector<KRecord> records;
    std::string error;
    // The untouched packet must pass first, or the rejections below would prove nothing. It also
    // leaves two records in the vector, so the first bad case shows that a failure empties it.
    ASSERT_TRUE(KSplitPacket(f, w.GetStream(), w.GetSize(), 66, head, records, error)) << error;
    EXPECT_EQ(records.size(), 2u);
    for (const Case& c : cases) {
        std::string bad = good;
        bad[c.offset] = static_cast<char>(bad[c.offset] + c.delta);
        EXPECT_FALSE(KSplitPacket(f, reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), 66, head,
                                  records, error))
            << c.why;
        EXPECT_TRUE(records.empty()) << c.why;
    }
    EXPECT_FALSE(KSplitPacket(f, w.GetStream(), 9, 66, head, records, error)) << "shorter than a head";
}

TEST_F(UploadTest, NoPacketOutgrowsItsLengthFieldAndNoRecordIsLostToTheLimit) {
    auto base = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    // 65530 letters and 4 bytes make a record of 65534; the 10-byte head alone takes it to 65544,
    // past the 65535 that a 16-bit length can hold.
    std::string huge = base(writeRecord("big", "s=" + std::string(65530, 'h')));  // fits no packet
    // small leaves its packet under 3 KB, and a fits in a packet of its own but not beside
    // small: a must open the next packet, not be dropped from this one.
    std::string small = base(writeRecord("big", "s=small" + std::string(1995, 's')));
    // This record takes 64500 bytes, or 64510 with the head, which leaves room for the public
    // record. Beside small, with its 2004 bytes, the sum would be 66514.
    std::string a = base(writeRecord("big", "s=" + std::string(64496, 'a')));
    std::string b = base(writeRecord("big", "s=" + std::string(40000, 'b')));
    KTrakkReporter reporter;
    ASSERT_TRUE(reporter.InitializeWithPath(KTrakkFile::getResPath().c_str()));
    EXPECT_FALSE(reporter.ReportCacheFile(huge.c_str()));
    std::vector<std::string> expected{a, b, huge + ".oversized", small};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cacheFiles(), expected) << "moved out of the cache, kept for a maintainer";
    ASSERT_TRUE(reporter.ReportCache("big"));

    auto bodies = server_.bodies();
    auto keys = server_.keys();
    ASSERT_EQ(bodies.size(), 3u);
    // Multisets ignore the order of the packets but still show a record sent or named twice.
    std::multiset<std::string> sent, named;
    for (size_t p = 0; p < bodies.size(); ++p) {
        EXPECT_LE(bodies[p].size(), kTrakkPacketMaxSize) << "packet " << p;
        KPacketHead head;
        auto records = split(bodies[p], head);
        std::istringstream in(keys[p]);
        size_t names = 0;
        for (std::string n; in >> n; ++names) named.insert(n);
        EXPECT_EQ(names, records.size() - 1) << "one key per data record, packet " << p;
        for (size_t r = 1; r < records.size(); ++r) sent.insert(records[r].fields[0].text.substr(0, 5));
    }
    EXPECT_EQ(sent, (std::multiset<std::string>{std::string(5, 'a'), std::string(5, 'b'), "small"}));
    EXPECT_EQ(named, (std::multiset<std::string>{a, b, small}));
    EXPECT_EQ(cacheFiles(), std::vector<std::string>{huge + ".oversized"});

    KStreamWriter w;
    w.WriteBinary(nullptr, kTrakkPacketMaxSize + 1);
    EXPECT_FALSE(KWritePacketHead(w, 66, 1)) << "a 16-bit length cannot describe it";
}
