#include "runtime/WholeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/wholefile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::remove((dir_ + "/f").c_str());
        ::rmdir(dir_.c_str());
    }
    std::string file(const std::string& content) {
        std::ofstream(dir_ + "/f", std::ios::binary) << content;
        return dir_ + "/f";
    }
    std::string dir_;
};

// The start of a file up to the limit, whether it goes on, and the system's
// cause where it cannot be read; reads that take several pieces join up.
TEST_F(WholeFile, ReadsTheStartUpToTheLimit) {
    std::string big(200 * 1024, 'x');
    big[150 * 1024] = 'y';
    const struct {
        const char* name;
        std::string content;
        std::size_t limit;
        std::string start;
        bool more;
    } cases[] = {
        {"empty", "", 10, "", false},
        {"shorter", "abc", 10, "abc", false},
        {"at the limit", "abcdefghij", 10, "abcdefghij", false},
        {"one beyond", "abcdefghijk", 10, "abcdefghij", true},
        {"several pieces", big, big.size(), big, false},
        {"several pieces, cut", big, 150 * 1024 + 1, big.substr(0, 150 * 1024 + 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = "left over";
        bool more = !c.more;
        EXPECT_EQ(rt::ReadFileStart(file(c.content), c.limit, data, more), 0);
        EXPECT_EQ(data, c.start);
        EXPECT_EQ(more, c.more);
    }
    std::string data;
    bool more = false;
    EXPECT_EQ(rt::ReadFileStart(dir_ + "/missing", 10, data, more), ENOENT);
    EXPECT_EQ(rt::ReadFileStart(dir_, 10, data, more), EISDIR);
    EXPECT_TRUE(data.empty());
}

}  // namespace
