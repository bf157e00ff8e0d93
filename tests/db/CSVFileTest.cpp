// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The table dialect, row numbering, searches and the string helpers, over small tables
// written to a temporary package directory.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Game/DB/CSV/CSVFile.h"
#include "engine/platform/FileUtil.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own directory, with pkg for the packaged tables and home for the writable
// copies that Open makes. The writable path lives in a process-wide singleton, so SetUp points it
// at the new home every time.
class CSVFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/nb_csv_XXXXXX";
        root_ = mkdtemp(tmpl);
        fs::create_directories(root_ / "pkg");
        fs::create_directories(root_ / "home");
        eng::FileUtil::instance().setWritablePath((root_ / "home").string());
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes the table in binary mode so that carriage returns arrive as given. The temporary
    // stream closes at the end of its statement, so the file is complete before the path is
    // returned. Using a name again replaces the earlier content.
    std::string package(const std::string& name, const std::string& content) {
        fs::path p = root_ / "pkg" / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    fs::path root_;
};

ROWVEC parse(const std::string& line) {
    // The output starts with a leftover field, so a parser that appended without clearing would
    // fail every case, the empty line included.
    ROWVEC out{"stale"};
    CSVFile::RowParse(line.data(), line.size(), out);
    return out;
}

// Only an empty field at the end of the line is dropped. So a lone comma gives one empty field,
// the one before it, and an empty field at the start or in the middle is kept.
TEST(CSVRowParse, Dialect) {
    struct Case { const char* line; ROWVEC fields; };
    const Case cases[] = {
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},                  // empty last field dropped
        {"", {}},
        {",", {""}},
        {"1;2,3", {"1", "2", "3"}},            // ';' separates like ','
        {"3,\"x,y\"", {"3", "x,y"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"ab\"c,d\"e,f", {"abc,de", "f"}},     // a quote mid-field opens quoting too
        {"x,\"open;and,more", {"x", "open;and,more"}},   // unclosed: the rest is one field
        {" a , b ", {" a ", " b "}},           // nothing trimmed
        {"\"\",b", {"", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.line), c.fields) << "line: " << c.line;
}

TEST_F(CSVFileTest, RowsCountHeaderAsZeroAndCarriageReturnsVanish) {
    // Both ways of holding the table must give the same answers, so every check runs once in
    // memory and once on disk.
    for (bool loadAll : {true, false}) {
        // The lone carriage return inside the last name of row 2 disappears as well, which turns
        // it into foo.
        std::string path = package("t.csv", "Id,Name\r\n3,\"x,y\"\r\n4,fo\ro\n4,dup\n");
        CSVFile t;
        ASSERT_TRUE(t.Open(true, path, "", loadAll));
        SCOPED_TRACE(loadAll ? "in memory" : "on disk");
        EXPECT_EQ(t.header(), (ROWVEC{"Id", "Name"}));
        EXPECT_EQ(t.CSVGetRow(0), (ROWVEC{"Id", "Name"}));
        EXPECT_EQ(t.CSVGetRow(1), (ROWVEC{"3", "x,y"}));
        EXPECT_EQ(t.CSVGetRow(2), (ROWVEC{"4", "foo"}));
        // Rows 0 to 3 exist, so 4 is the first number past the end and gives an empty row, not an
        // error.
        EXPECT_TRUE(t.CSVGetRow(4).empty());
        EXPECT_EQ(t.CSVFindRow("Id", "4"), 2) << "first match wins";
        EXPECT_EQ(t.CSVFindRow("Id", "Id"), -1) << "the header is never a match";
        EXPECT_EQ(t.CSVFindRow("Missing", "4"), -1);
        EXPECT_EQ(t.CSVGetRows("Id", "4").size(), 2u);
        // A failed read must leave the caller's string alone, so it starts with a value that can
        // be recognised.
        std::string out = "kept";
        EXPECT_FALSE(t.CSVRead("Missing", out));
        EXPECT_EQ(out, "kept");
    }
}

TEST_F(CSVFileTest, InMemoryTableHasNoPhantomRowAfterFinalLineFeed) {
    CSVFile t;
    ASSERT_TRUE(t.Open(true, package("t.csv", "Id\n1\n2\n"), "", true));
    // The header and two data rows make three. The last line feed ends row 2 and does not begin a
    // fourth.
    EXPECT_EQ(t.storedRowCount(), 3u);
}

TEST_F(CSVFileTest, ShortRowDoesNotMatchMissingColumn) {
    CSVFile t;
    ASSERT_TRUE(t.Open(true, package("t.csv", "Id,Name\n1\n2,x\n"), "", true));
    // Row 1 has no second field at all. That is not the same as an empty one, so a search for an
    // empty name finds nothing.
    EXPECT_EQ(t.CSVFindRow("Name", ""), -1);
    EXPECT_EQ(t.CSVFindRow("Name", "x"), 2);
}

TEST_F(CSVFileTest, EveryOpenReplacesTheWritableCopy) {
    std::string path = package("copy.csv", "Id\n1\n");
    CSVFile t;
    ASSERT_TRUE(t.Open(true, path, "", true));
    fs::path local = root_ / "home" / "copy.csv";
    ASSERT_TRUE(fs::exists(local));
    std::ofstream(local) << "Id\n99\n";   // edited by hand
    CSVFile again;
    ASSERT_TRUE(again.Open(true, path, "", true));
    // The second Open copies the package over the edited file, so 1 is found again and 99 is gone.
    EXPECT_EQ(again.CSVFindRow("Id", "1"), 1);
    EXPECT_EQ(again.CSVFindRow("Id", "99"), -1);
    EXPECT_TRUE(again.isFileExist("copy.csv"));
    EXPECT_FALSE(again.isFileExist(nullptr));
}

// A home that cannot take the copy must neither truncate the copy of an earlier run nor make
// the table unreadable: the packaged file is read instead.
TEST_F(CSVFileTest, HomeThatCannotTakeTheCopyKeepsTheOldCopyAndReadsThePackage) {
    struct Case {
        const char* name;
        bool fullDisk;          // every write beyond 4 bytes fails, as on a full disk
        bool homeIsAFile;       // the copy cannot even be created
        bool copyIsAFolder;     // the copy is written but cannot be renamed into place
    };
    const Case cases[] = {{"full disk", true, false, false},
                          {"home is not a directory", false, true, false},
                          {"rename fails", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = package("music.csv", "Id,Name\n101,first\n102,second\n");
        fs::path home = root_ / "home";
        {
            // The inner scope destroys this table before the home is changed, so only its copy
            // remains.
            CSVFile earlier;   // a good copy from an earlier run
            ASSERT_TRUE(earlier.Open(true, path, "", true));
        }
        const std::string goodCopy = "Id,Name\n101,first\n102,second\n";
        if (c.homeIsAFile) {
            std::ofstream(root_ / "plain") << "x";
            // Nothing can be created below an ordinary file. The real home still holds the earlier
            // copy, which is checked after the loads.
            eng::FileUtil::instance().setWritablePath((root_ / "plain").string());
        }
        if (c.copyIsAFolder) {
            fs::remove(home / "music.csv");
            // A file cannot be renamed over a directory. The file placed inside shows later that
            // the directory was not cleared to make room.
            fs::create_directories(home / "music.csv");
            std::ofstream(home / "music.csv" / "kept") << "kept";
        }
        for (bool loadAll : {true, false}) {
            CSVFile t;
            bool opened;
            if (c.fullDisk) {
                struct rlimit saved {};
                ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
                struct rlimit tiny = saved;
                // Only the soft limit is lowered, so the process may raise it again without
                // special rights. Reading is not affected, which leaves the packaged file usable.
                tiny.rlim_cur = 4;
                // Writing past the limit raises SIGXFSZ, which ends the process by default. With
                // the signal ignored, the write fails with an error that the code under test can
                // handle.
                auto oldHandler = signal(SIGXFSZ, SIG_IGN);
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
                opened = t.Open(true, path, "", loadAll);
                // The limit holds for the whole process, so it is lifted before any assertion can
                // leave the test or print to a file.
                setrlimit(RLIMIT_FSIZE, &saved);
                signal(SIGXFSZ, oldHandler);
            } else {
                opened = t.Open(true, path, "", loadAll);
            }
            ASSERT_TRUE(opened) << (loadAll ? "in memory" : "on disk");
            // 102 is in the last row, so finding it shows that the table was read to its end and
            // not cut off after a few bytes.
            EXPECT_EQ(t.CSVFindRow("Id", "102"), 2) << (loadAll ? "in memory" : "on disk");
        }
        if (c.copyIsAFolder) {
            EXPECT_TRUE(fs::exists(home / "music.csv" / "kept")) << "what held the name is left alone";
            fs::remove_all(home / "music.csv");
        } else {
            std::ifstream in(home / "music.csv", std::ios::binary);
            std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(copy, goodCopy) << "the earlier copy is kept whole";
        }
        // A failed copy must also remove its temporary file.
        for (const auto& entry : fs::directory_iterator(home))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind " << entry.path();
        // The case with a plain file as home moved the writable path, so the next case needs it
        // put back.
        eng::FileUtil::instance().setWritablePath(home.string());
    }
}

TEST_F(CSVFileTest, TableLargerThanItsLimitIsRefused) {
    // The header, the long field and the two line feeds come to the limit plus 4 bytes.
    std::string path = package("big.csv", "Id\n" + std::string(eng::kTableFileLimit, '1') + "\n");
    CSVFile t;
    EXPECT_FALSE(t.Open(true, path, "", true));
    EXPECT_EQ(t.CSVFindRow("Id", "1"), -1);
    EXPECT_FALSE(fs::exists(root_ / "home" / "big.csv")) << "nothing copied";
}

// After a failed Open the table must still answer: -1 for searches and an empty row even for the
// header.
TEST_F(CSVFileTest, MissingPackageFileFailsAndKeepsEveryLookupEmpty) {
    CSVFile t;
    EXPECT_FALSE(t.Open(true, (root_ / "pkg" / "none.csv").string(), "", true));
    EXPECT_EQ(t.CSVFindRow("Id", "1"), -1);
    EXPECT_TRUE(t.CSVGetRow(0).empty());
    EXPECT_EQ(t.FindField("Id"), -1);
}

TEST_F(CSVFileTest, SectionedSearches) {
    // Sections by Group; an empty Group belongs to the section above for the Find forms.
    std::string path = package("s.csv",
        "Group,Key,V\n"
        "a,k,1\n"      // row 1
        "b,k,2\n"      // row 2
        ",k,3\n"       // row 3: empty group, still section b
        "c,k,4\n"      // row 4: ends b
        "b,k,5\n"      // row 5: b again
        "b,z,6\n");    // row 6
    CSVFile t;
    ASSERT_TRUE(t.Open(true, path, "", true));
    EXPECT_EQ(t.CSVFindRow("Group", "b", "Key", "k"), 2);
    // Row 3 counts through the section above it. Row 4 ends that section, but the search goes on
    // and picks up row 5, where b begins again.
    EXPECT_EQ(t.CSVFindRows("Group", "b", "Key", "k"), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(t.CSVFindRows("Group", "a", "Key", "k"), (std::vector<int>{1}))
        << "row 2 sorts after 'a' and ends the section";
    EXPECT_EQ(t.CSVFindRow("Group", "b", "Key", "none"), -1);
    // This form compares the group cell itself, so row 3 is left out and the second result is row
    // 5.
    std::vector<ROWVEC> rows = t.CSVGetRows("Group", "b", "Key", "k");
    ASSERT_EQ(rows.size(), 2u) << "GetRows drops the empty-group row";
    EXPECT_EQ(rows[0][2], "2");
    EXPECT_EQ(rows[1][2], "5");
}

TEST_F(CSVFileTest, WrittenRowReadsBackThroughTheParser) {
    CSVFile w;
    w.Open(false, package("w.csv", "A,B\n"), "", false);
    fs::path out = root_ / "out.csv";
    ASSERT_TRUE(w.AttachOutput(out.string()));
    // The fields cover a quote, a separator and an empty value. Each is written in quotes with
    // inner quotes doubled, so the comma does not split its field when the line is parsed.
    w.SetCurrentRow({"say \"hi\"", "x,y", ""});
    w.CSVWriteNextRow();
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "\"say \"\"hi\"\"\",\"x,y\",\"\"");
    EXPECT_EQ(parse(line), (ROWVEC{"say \"hi\"", "x,y"})) << "the empty last field is dropped on reading";
}

TEST(CSVStrings, SplitAndReplace) {
    using V = std::vector<std::string>;
    // Each separator adds one part, so even an empty string gives one, and back() on the result
    // has something to return.
    EXPECT_EQ(CSVFile::split("a/b", "/"), (V{"a", "b"}));
    EXPECT_EQ(CSVFile::split("/a", "/"), (V{"", "a"}));
    EXPECT_EQ(CSVFile::split("a//b", "/"), (V{"a", "", "b"}));
    EXPECT_EQ(CSVFile::split("", "/"), (V{""}));
    EXPECT_EQ(CSVFile::split("res/DB/level.csv", "/").back(), "level.csv");

    std::string s = "aaa";
    // Each of the three letters is replaced once, giving six. A search that looked again at the
    // inserted text would keep finding the same letter and never end.
    EXPECT_EQ(CSVFile::replace(s, "a", "aa"), 3) << "search resumes behind the inserted text";
    EXPECT_EQ(s, "aaaaaa");
    s = "x\"y\"";
    EXPECT_EQ(CSVFile::replace(s, "\"", "\"\""), 2);
    EXPECT_EQ(s, "x\"\"y\"\"");
    s = "abc";
    // An empty pattern would match at every position, so it counts as no match and the string
    // stays as it was.
    EXPECT_EQ(CSVFile::replace(s, "", "z"), 0);
    EXPECT_EQ(s, "abc");
}

}  // namespace
