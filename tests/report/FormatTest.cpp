// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The format file grammar, record bytes, the INI store, the string class and the CRC.
#include <gtest/gtest.h>

#include <cstring>

#include "Report/CString.h"
#include "Report/KDataFormat.h"
#include "Report/KFunction.h"
#include "Report/KIniWrap.h"
#include "Report/KPacketReader.h"
#include "Report/KSerialize.h"

namespace {

// Lists the names in the order of the key index, which is the order Parse() settled on and not
// always the one in the text.
std::vector<std::string> keyOrder(const KTableFormat& t) {
    std::vector<std::string> names;
    for (int i = 0; i < t.GetKeyCount(); ++i) names.push_back(t.GetKeyFormat(i)->GetName());
    return names;
}

// Copies the bytes, so the result stays valid when the serializer is cleared or built again.
std::vector<uint8_t> bytesOf(KSerialize& s) {
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

}  // namespace

TEST(DataFormat, BitKeysComeLastAndLookupsIgnoreCase) {
    KDataFormat f;
    // The text also covers leading and repeated spaces, a line ending in CR LF and a blank line,
    // none of which may stop the parse.
    ASSERT_TRUE(f.Parse("  score:7   a:int b:bit c:string d:bit \r\n\nempty:9\n"));
    // The explicit type picks the lookup by index; the calls with a string look up by name.
    const KTableFormat* t = f.GetTableFormat(uint16_t{7});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetTableName(), "score");
    // Keys that are not bits come first in their written order, then the bits in theirs: a, c,
    // then b, d.
    EXPECT_EQ(keyOrder(*t), (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_EQ(t->GetKeyCount(), 4);
    EXPECT_EQ(t->GetBitCount(), 2);
    EXPECT_EQ(f.GetTableFormat("SCORE"), t);
    ASSERT_NE(f.GetTableFormat("empty"), nullptr)
        << "a line with only the table token declares a keyless table";
    EXPECT_EQ(f.GetTableFormat("empty")->GetKeyCount(), 0);
    EXPECT_EQ(f.GetTableFormat(uint16_t{8}), nullptr);
}

TEST(DataFormat, BadLinesStopTheParseKeepingEarlierTables) {
    // Each text has two good tables, one bad line and then "late", so the same checks fit all
    // cases: two tables are kept and the last is not reached.
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"one:1 a:int\nScore:2 a:int\nscore:3 a:int\nlate:4\n", "duplicate name ignoring case"},
        {"one:1 a:int\nScore:2 a:int\nother:2 b:int\nlate:4\n", "duplicate index"},
        {"one:1 a:int\nScore:2 a:int\nbad:3 a:\nlate:4\n", "empty type"},
        {"one:1 a:int\nScore:2 a:int\nbad:3 :int\nlate:4\n", "empty name"},
        {"one:1 a:int\nScore:2 a:int\nbad:3 word\nlate:4\n", "token without colon"},
    };
    for (const Case& c : cases) {
        KDataFormat f;
        EXPECT_FALSE(f.Parse(c.text)) << c.why;
        EXPECT_EQ(f.GetTableCount(), 2) << c.why;
        EXPECT_EQ(f.GetTableFormat("late"), nullptr) << c.why << ": lines after the bad one are not read";
    }
}

TEST(DataFormat, ParseNeverReadsPastItsLength) {
    // No terminating zero within the given length: the parser must stop at the length.
    const char text[] = {'t', ':', '1', ' ', 'a', ':', 'i', 'n', 't'};
    KDataFormat f;
    // The last token ends exactly at the given length, and its type must still come out whole as
    // "int".
    EXPECT_TRUE(f.Parse(text, sizeof text));
    ASSERT_NE(f.GetTableFormat("t"), nullptr);
    EXPECT_EQ(f.GetTableFormat("t")->GetKeyFormat(0)->GetType(), "int");
}

// format_ is declared before s_ and so is destroyed after it, which keeps the format alive for as
// long as the serializer that was given its address.
class SerializeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The float key of odd passes the parser, which accepts a type name it does not know;
        // Serialize() is what refuses it.
        ASSERT_TRUE(
            format_.Parse("score:7 a:int b:bit\n"
                          "nums:8 by:byte sh:short i:int l:int64\n"
                          "texts:9 s:string bin:binary\n"
                          "nine:10 b0:bit b1:bit b2:bit b3:bit b4:bit b5:bit b6:bit b7:bit b8:bit\n"
                          "odd:11 x:float\n"));
        s_.SetDataFormat(&format_);
    }
    KDataFormat format_;
    KSerialize s_;
};

TEST_F(SerializeTest, WorkedLayoutAndBitArea) {
    s_.SetTableName("score");
    s_.AddInt("a", 5);
    s_.AddInt("b", 1);
    ASSERT_TRUE(s_.Serialize());
    // The index 7 takes two bytes, low byte first. The bit area follows with b in its lowest bit,
    // and a comes last as four bytes, although it is declared before b.
    EXPECT_EQ(bytesOf(s_), (std::vector<uint8_t>{0x07, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00}));

    // 256 gives 0 although it is not zero, and 3 sets just the one bit without spilling into its
    // neighbour.
    struct {
        const char* value;
        uint8_t area;
    } bits[] = {{"256", 0x00}, {"3", 0x01}, {"0", 0x00}};
    for (const auto& c : bits) {
        // Clear() keeps the data format, which SetUp() sets only once; the table name and the
        // values are given again for each round.
        s_.Clear();
        s_.SetTableName("score");
        s_.AddInt("a", 0);
        s_.AddString("b", c.value);
        ASSERT_TRUE(s_.Serialize());
        EXPECT_EQ(s_.GetBuffer()[2], c.area) << "bit value " << c.value;
    }
}

TEST_F(SerializeTest, NineBitsTakeTwoBytes) {
    s_.SetTableName("nine");
    // Only b0 and b8 are set. Eight bits fill the first byte from its lowest bit, so b8 becomes
    // the lowest bit of a second byte and the area reads 01 01.
    for (int k = 0; k < 9; ++k) s_.AddInt(("b" + std::to_string(k)).c_str(), k == 0 || k == 8);
    ASSERT_TRUE(s_.Serialize());
    EXPECT_EQ(bytesOf(s_), (std::vector<uint8_t>{0x0a, 0x00, 0x01, 0x01}));
}

TEST_F(SerializeTest, NumberWidthsTruncateLittleEndian) {
    s_.SetTableName("nums");
    // 300 is 0x12c and keeps only 0x2c in one byte; 70000 is 0x11170 and keeps 0x1170 in two,
    // stored as 70 11.
    s_.AddString("by", "300");
    s_.AddInt("sh", 70000);
    s_.AddInt("i", -2);
    s_.AddString("l", "81985529216486895");  // 0x0123456789abcdef
    ASSERT_TRUE(s_.Serialize());
    EXPECT_EQ(bytesOf(s_), (std::vector<uint8_t>{0x08, 0x00, 0x2c, 0x70, 0x11, 0xfe, 0xff, 0xff, 0xff, 0xef,
                                                 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01}));
}

TEST_F(SerializeTest, StringsAreScrambledAndHexBecomesBinary) {
    s_.SetTableName("texts");
    // A string is stored as a two-byte length followed by its text, each byte XORed with the key.
    // The binary field has the same kind of length, but its bytes stay as they are, and hex digits
    // of either case are accepted.
    s_.AddString("s", "Hi");
    s_.AddString("bin", "0aFf");
    ASSERT_TRUE(s_.Serialize());
    EXPECT_EQ(bytesOf(s_), (std::vector<uint8_t>{0x09, 0x00, 0x02, 0x00, 'H' ^ kTrakkStringKey,
                                                 'i' ^ kTrakkStringKey, 0x02, 0x00, 0x0a, 0xff}));

    s_.Clear();
    s_.SetTableName("texts");
    // An empty string still takes its two length bytes, so the fields after it can be found.
    s_.AddString("s", "");
    const uint8_t raw[3] = {1, 0, 2};
    // Raw bytes come with their own length, so the zero in the middle does not end the field.
    s_.AddBinary("bin", raw, 3);
    ASSERT_TRUE(s_.Serialize());
    EXPECT_EQ(bytesOf(s_), (std::vector<uint8_t>{0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 1, 0, 2}));

    s_.Clear();
    s_.SetTableName("texts");
    s_.AddString("s", "x");
    s_.AddString("bin", "zz1");  // not hex, odd: still a field of half the length
    ASSERT_TRUE(s_.Serialize());
    // Two index bytes, three for "x" with its length, two for the length of bin and one for its
    // data, as 3 / 2 rounds down to 1.
    ASSERT_EQ(s_.GetSize(), 2u + 3u + 2u + 1u);
    // The length of bin starts at offset 5, after the index and the three bytes of s.
    EXPECT_EQ(s_.GetBuffer()[5], 0x01);
}

TEST_F(SerializeTest, FailuresAndTheBuildOnceRule) {
    s_.SetTableName("score");
    s_.AddInt("a", 1);
    EXPECT_FALSE(s_.Serialize()) << "missing bit value";
    // The failed attempt does not spoil the record: once the missing value is added, the next
    // Serialize() succeeds.
    s_.AddInt("B", 1);  // names match ignoring case; adding rebuilds
    ASSERT_TRUE(s_.Serialize());
    const uint8_t* first = s_.GetBuffer();
    EXPECT_TRUE(s_.Serialize());
    // With nothing added in between, the second call succeeds without building the record again,
    // so the buffer has not moved.
    EXPECT_EQ(s_.GetBuffer(), first);

    KSerialize other;
    other.SetDataFormat(&format_);
    other.SetTableName("nosuch");
    EXPECT_FALSE(other.Serialize()) << "undeclared table";
    other.Clear();
    other.SetTableName("odd");
    other.AddInt("x", 1);
    EXPECT_FALSE(other.Serialize()) << "unknown key type";
}

TEST_F(SerializeTest, RecordsReadBackThroughThePacketReader) {
    s_.SetTableName("texts");
    // The accented letter is two bytes above 0x7f, which checks that scrambling and restoring work
    // on bytes and not only on ASCII text.
    s_.AddString("s", "caf\xc3\xa9");
    s_.AddString("bin", "00ff");
    ASSERT_TRUE(s_.Serialize());
    KStreamReader r;
    r.SetStream(s_.GetBuffer(), s_.GetSize());
    KRecord rec;
    std::string error;
    ASSERT_TRUE(KReadRecord(format_, r, rec, error)) << error;
    // The reader must use up exactly the bytes the serializer wrote, or the next record in a
    // packet would start at the wrong place.
    EXPECT_TRUE(r.IsEnd());
    ASSERT_EQ(rec.fields.size(), 2u);
    EXPECT_EQ(rec.fields[0].text, "caf\xc3\xa9");
    // The length is given because the first byte is zero and would otherwise end the string.
    EXPECT_EQ(rec.fields[1].text, std::string("\x00\xff", 2));
    // Every truncation of the record fails instead of reading past it.
    for (size_t n = 0; n < s_.GetSize(); ++n) {
        r.SetStream(s_.GetBuffer(), n);
        EXPECT_FALSE(KReadRecord(format_, r, rec, error)) << "cut at " << n;
    }
}

TEST(StreamWriter, GrowsKeepingContent) {
    KStreamWriter w;
    std::vector<uint8_t> big(1500, 0x5a);
    w.WriteBinary("ab", 2);
    w.WriteBinary(big.data(), big.size());
    EXPECT_EQ(w.GetSize(), 1502u);
    // Counts the writes, not the bytes.
    EXPECT_EQ(w.GetCount(), 2);
    // The second write does not fit, so the buffer grows to 3548 bytes, more than the 1502 in use,
    // and has room for further writes.
    EXPECT_EQ(w.GetCapacity(), 1500u + 1024u + 1024u);
    EXPECT_EQ(std::memcmp(w.GetStream(), "ab", 2), 0);
    EXPECT_EQ(w.GetStream()[1501], 0x5a);
    w.Clear();
    EXPECT_EQ(w.GetSize(), 0u);
    // Clear() drops the content but keeps the memory for the next use.
    EXPECT_EQ(w.GetCapacity(), 3548u);

    KStreamReader r;
    r.SetStream(big.data(), 3);
    uint8_t out[4];
    // A read of more than is left returns 0 and takes nothing, so the three bytes are still there
    // for the next call.
    EXPECT_EQ(r.ReadBinary(out, 4), 0u);
    EXPECT_EQ(r.ReadBinary(out, 3), 3u);
    EXPECT_TRUE(r.IsEnd());
}

TEST(IniWrap, ParseReadWrite) {
    KIniWrap ini;
    // Text before the first section is skipped, names are trimmed and matched ignoring case, and
    // values are trimmed but keep their case.
    ASSERT_TRUE(ini.Parse("junk before\n[Common]\r\n  Result = 1 \n\nName=  Mixed Case\n[ other ]\nk=\n"));
    EXPECT_EQ(ini.Read("COMMON", "RESULT", 0), 1);
    EXPECT_EQ(ini.Read("common", "name", ""), "Mixed Case");
    // A key that is present with an empty value wins over the default.
    EXPECT_EQ(ini.Read("other", "k", "dflt"), "");
    EXPECT_EQ(ini.Read("other", "missing", 7), 7);
    EXPECT_EQ(ini.Read("nosection", "k", "dflt"), "dflt");

    KIniWrap bad;
    // A line starting with '#' is not a comment here: it has no '=' and ends the parse.
    EXPECT_FALSE(bad.Parse("[a]\nx=1\n# note\ny=2\n"));
    EXPECT_EQ(bad.Read("a", "x", 0), 1) << "entries before the bad line stay";
    EXPECT_EQ(bad.Read("a", "y", 0), 0);
    EXPECT_FALSE(KIniWrap().Parse("x=1\n")) << "no section header at all";
    EXPECT_FALSE(KIniWrap().Parse("[ ]\n")) << "empty section name";
    EXPECT_FALSE(KIniWrap().Parse("[a]\n=1\n")) << "empty key";
}

TEST(IniWrap, HexBytesAndToString) {
    KIniWrap ini;
    const unsigned char bytes[2] = {0x0a, 0xff};
    // Bytes are stored as lower-case hex text, so they can be read back as a string or decoded
    // into a buffer.
    ini.Write("a", "k", bytes, 2);
    EXPECT_EQ(ini.Read("a", "k", ""), "0aff");
    unsigned char out[2] = {0, 0};
    EXPECT_EQ(ini.Read("a", "k", out, 2), 2);
    EXPECT_EQ(out[0], 0x0a);
    EXPECT_EQ(out[1], 0xff);
    unsigned char small[1] = {0x11};
    EXPECT_EQ(ini.Read("a", "k", small, 1), 2) << "length reported, nothing decoded";
    EXPECT_EQ(small[0], 0x11);
    ini.Write("a", "bad", "0g");
    // One character that is not a hex digit makes the whole value count as no bytes.
    EXPECT_EQ(ini.Read("a", "bad", out, 2), 0);

    KIniWrap one;
    one.Write("a", "k", "v");
    std::string text;
    ASSERT_TRUE(one.ToString(text));
    // Each line ends in a carriage return alone, without a line feed.
    EXPECT_EQ(text, "[a]\rk=v\r");
}

TEST(ReportUtil, Crc32AndCString) {
    // The well-known check value of the standard CRC-32 for these nine digits.
    EXPECT_EQ(CRC32(0, "123456789", 9), 0xCBF43926u);
    // Null data gives back the start value, whatever length is passed.
    EXPECT_EQ(CRC32(42, nullptr, 9), 42u);
    EXPECT_EQ(CRC32(CRC32(0, "1234", 4), "56789", 5), 0xCBF43926u) << "continues from the start value";

    CString s("hello");
    EXPECT_TRUE(s.Right(0).IsEmpty());
    EXPECT_EQ(s.Left(99), "hello");
    EXPECT_EQ(s.Right(3), "llo");
    // A negative start counts as 0 and the length is not shortened by it.
    EXPECT_EQ(s.Mid(-2, 2), "he");
    EXPECT_TRUE(s.Mid(5, 1).IsEmpty());
    EXPECT_EQ(s.Find('l'), 2);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.CompareNoCase("HELLO"), 0);
    // The texts differ at the fourth letter, where 'l' comes before 'p'.
    EXPECT_LT(s.CompareNoCase("HELP"), 0);
    CString t("  \tpad  ");
    t.Trim();
    EXPECT_EQ(t, "\tpad") << "only spaces are trimmed";
    CString f;
    f.Format("%s-%d", std::string(300, 'x').c_str(), 7);
    EXPECT_EQ(f.GetLength(), 302);
    // A size smaller than the text gives null; a larger one gives a buffer that still holds the
    // 302 characters.
    EXPECT_EQ(f.GetBuffer(1), nullptr);
    char* b = f.GetBuffer(400);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::strlen(b), 302u);
    CString z(std::string("ab\0\0", 4));
    EXPECT_EQ(z.GetLength(), 2) << "trailing zero bytes are dropped";
    // The empty piece between two separators is kept, so a caller that does not want it has to
    // skip it.
    EXPECT_EQ(KTrakkFile::split("a//b", "/"), (std::vector<std::string>{"a", "", "b"}));
}
