// pack / unpack / table end to end, through the built tool.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TableToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nb_tabletool_XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // No shell: arguments reach the tool byte for byte; stdout and stderr go to files.
    ToolResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), NB_TOOL_PATH);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ToolResult run;
        pid_t pid;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int ws = 0;
            waitpid(pid, &ws, 0);
            run.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = slurp(out);
        run.err = slurp(err);
        return run;
    }
    fs::path put(const std::string& name, const std::string& content) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    fs::path dir_;
};

TEST_F(TableToolsTest, PackUnpackRoundTripAndFailure) {
    using namespace std::string_literals;
    const std::string text = "Id,Name\n1,\"a;b\"\n\xff\x00tail"s;   // binary-safe both ways
    fs::path in = put("in.csv", text);
    ToolResult packed = tool({"pack", in, (dir_ / "t.pack").string()});
    ASSERT_EQ(packed.status, 0) << packed.err;
    ToolResult unpacked = tool({"unpack", (dir_ / "t.pack").string(), (dir_ / "back.csv").string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    EXPECT_EQ(slurp(dir_ / "back.csv"), text);

    ToolResult bad = tool({"unpack", in, (dir_ / "never").string()});   // a plain file is no pack
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("does not unpack"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(dir_ / "never"));
    EXPECT_EQ(tool({"pack", in}).status, 2) << "usage";
}

TEST_F(TableToolsTest, TablePrintsTheMatchingRowAsJson) {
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

    ToolResult none = tool({"table", "--home", home.string(), table.string(), "Id", "8"});
    ASSERT_EQ(none.status, 0) << none.err;
    doc.Parse(none.out.c_str());
    ASSERT_FALSE(doc.HasParseError()) << none.out;
    EXPECT_EQ(doc["row"].GetInt(), -1);
    EXPECT_FALSE(doc.HasMember("fields"));

    EXPECT_NE(tool({"table", (dir_ / "absent.csv").string(), "Id", "1"}).status, 0);
}

}  // namespace
