// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// pack / unpack / table end to end, through the built tool.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace fs = std::filesystem;

namespace {

using ToolResult = tooltest::ToolRun;
using tooltest::slurpFile;

// Each test works in its own scratch directory, made before it and removed with everything in it
// afterwards. Inputs are written there byte for byte, the tool runs as a child process, and the
// checks read its exit status, its output streams and the files it leaves behind.
class TableToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/nb_tabletool_XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }

    ToolResult tool(std::vector<std::string> args) { return tooltest::runTool(std::move(args)); }
    fs::path put(const std::string& name, const std::string& content) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    fs::path dir_;
};

TEST_F(TableToolsTest, PackUnpackRoundTripAndFailure) {
    using namespace std::string_literals;
    // The s suffix keeps the length: as a plain C string the text would end at the zero byte and
    // lose "tail".
    const std::string text = "Id,Name\n1,\"a;b\"\n\xff\x00tail"s;   // binary-safe both ways
    fs::path in = put("in.csv", text);
    ToolResult packed = tool({"pack", in, (dir_ / "t.pack").string()});
    ASSERT_EQ(packed.status, 0) << packed.err;
    ToolResult unpacked = tool({"unpack", (dir_ / "t.pack").string(), (dir_ / "back.csv").string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    EXPECT_EQ(slurpFile(dir_ / "back.csv"), text);

    ToolResult bad = tool({"unpack", in, (dir_ / "never").string()});   // a plain file is no pack
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("does not unpack"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(dir_ / "never"));
    // A missing output path is a usage error with its own status, 2.
    EXPECT_EQ(tool({"pack", in}).status, 2) << "usage";
}

TEST_F(TableToolsTest, TablePrintsTheMatchingRowAsJson) {
    // Once C++ escapes are resolved, the first data row's second field is "say ""hi"", then\go" in
    // quotes: doubled quotes become one, the comma stays inside the field and the backslash is
    // kept, giving two fields. Id 7 occurs twice, and the first match is expected, as row 1.
    fs::path table = put("t.csv", "Id;Text\r\n7,\"say \"\"hi\"\", then\\go\"\n7,second\n");
    fs::path home = dir_ / "home";
    ToolResult run = tool({"table", "--home", home.string(), table.string(), "Id", "7"});
    ASSERT_EQ(run.status, 0) << run.err;
    rapidjson::Document doc;
    doc.Parse(run.out.c_str());
    ASSERT_FALSE(doc.HasParseError()) << run.out;
    ASSERT_TRUE(doc["header"].IsArray());
    EXPECT_STREQ(doc["header"][1].GetString(), "Text");
    EXPECT_EQ(doc["row"].GetInt(), 1);
    ASSERT_EQ(doc["fields"].Size(), 2u);
    EXPECT_STREQ(doc["fields"][1].GetString(), "say \"hi\", then\\go");
    EXPECT_TRUE(fs::exists(home / "t.csv")) << "the game's copy goes into --home";

    // No match still counts as success: status 0, row -1 and no fields, unlike the absent table
    // below.
    ToolResult none = tool({"table", "--home", home.string(), table.string(), "Id", "8"});
    ASSERT_EQ(none.status, 0) << none.err;
    doc.Parse(none.out.c_str());
    ASSERT_FALSE(doc.HasParseError()) << none.out;
    EXPECT_EQ(doc["row"].GetInt(), -1);
    EXPECT_FALSE(doc.HasMember("fields"));

    EXPECT_NE(tool({"table", (dir_ / "absent.csv").string(), "Id", "1"}).status, 0);
}

}  // namespace
