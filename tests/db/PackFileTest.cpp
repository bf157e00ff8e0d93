// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Pack files: reversed zlib streams with a hard limit on the unpacked size.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/DB/CSV/PackFile.h"
#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace {

// Writes packs to a temporary directory, reads them back and compares bytes, lengths and log
// lines. The fixture shares three things with the tests: the directory, an output buffer of
// kPackMaxSize bytes, and the log text collected by a sink that must be removed in TearDown
// because it captures this. The buffer has to be that large because the read and unpack calls are
// given no capacity.
class PackFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nb_pack_XXXXXX";
        dir_ = mkdtemp(tmpl);
        out_.assign(kPackMaxSize, 0);
        eng::setLogSink([this](const std::string& line) { log_ += line + "\n"; });
    }
    void TearDown() override {
        eng::setLogSink({});
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = (dir_ / name).string();
        EXPECT_EQ(writePackFile(path, bytes.data(), static_cast<int>(bytes.size())), 0);
        return path;
    }

    fs::path dir_;
    std::vector<unsigned char> out_;
    std::string log_;
};

TEST_F(PackFileTest, RoundTripGivesTheTextBack) {
    std::string text = "Id,Name\n1,\"a,b\"\n";
    std::string path = write("t.pack", makePackData(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    int length = -1;
    ASSERT_EQ(readPackFile(path, out_.data(), length), Z_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out_.data()), static_cast<size_t>(length)), text);
    EXPECT_NE(log_.find("_OK: " + path), std::string::npos) << log_;
}

TEST_F(PackFileTest, UnreversedOrMissingStreamFails) {
    std::vector<uint8_t> content(1000, 'x');
    std::vector<uint8_t> plain = makePackData(content.data(), content.size());
    // A pack is a zlib stream stored back to front, so reversing it once more restores the normal
    // order, which the reader must refuse.
    std::reverse(plain.begin(), plain.end());   // an ordinary zlib stream
    int length = 0;
    std::string path = write("plain.z", plain);
    EXPECT_NE(readPackFile(path, out_.data(), length), Z_OK);
    EXPECT_NE(log_.find("_Error " + path), std::string::npos) << log_;
    EXPECT_NE(readPackFile((dir_ / "missing").string(), out_.data(), length), Z_OK);
    EXPECT_NE(log_.find("pack size 0"), std::string::npos) << log_;
}

TEST_F(PackFileTest, LimitIsExactly2145728Bytes) {
    std::vector<uint8_t> content(static_cast<size_t>(kPackMaxSize) + 1, 'q');
    content[12345] = 'z';
    // Compress by hand for the oversize case: makePackData refuses content past the limit.
    uLongf n = compressBound(static_cast<uLong>(content.size()));
    std::vector<uint8_t> big(n);
    ASSERT_EQ(compress(big.data(), &n, content.data(), static_cast<uLong>(content.size())), Z_OK);
    // compress has put the real size in n; the unused tail must be cut off before reversing, or
    // its zeros would lead the data.
    big.resize(n);
    std::reverse(big.begin(), big.end());
    EXPECT_TRUE(makePackData(content.data(), content.size()).empty());

    int length = 0;
    EXPECT_NE(unpackPackData(big.data(), big.size(), out_.data(), length), Z_OK) << "one byte over";
    // One byte less is exactly kPackMaxSize, the largest content that both packing and unpacking
    // accept.
    std::vector<uint8_t> fits = makePackData(content.data(), content.size() - 1);
    ASSERT_EQ(unpackPackData(fits.data(), fits.size(), out_.data(), length), Z_OK);
    EXPECT_EQ(length, kPackMaxSize);
    EXPECT_EQ(out_[12345], 'z');
}

TEST_F(PackFileTest, WriteToUnopenablePathYieldsOne) {
    const unsigned char b = 1;
    // The parent directories do not exist and are not created, so the open fails and the result is
    // 1 where success gives 0.
    EXPECT_EQ(writePackFile((dir_ / "no" / "such" / "dir").string(), &b, 1), 1);
}

}  // namespace
