/*
 * Checks that output streams deliver exactly the bytes given to them, to memory, to the console or
 * to a file. The memory stream gathers writes in chunks and joins them when buffer() is called, so
 * its tests place writes around the 8192-byte edge and mix collecting, clearing and writing again.
 * The console stream stops at a zero byte, whereas the file stream keeps it. The file tests change
 * the working directory, since the default log is opened relative to it.
 */
#include "common/outputstream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The size is passed on explicitly, as a copy from the bare pointer would end at the first zero
// byte.
std::string bytesOf(const Common::string& text) { return std::string(text.c_str(), text.size()); }

// Every byte value, zero included, in a pattern that does not repeat at the
// chunk size.
std::string pattern(std::size_t count, int seed = 0) {
    std::string bytes;
    // 8192 leaves 160 when divided by 251, so the second chunk starts with byte 160 where the
    // first starts with 0. Chunks that are swapped or repeated therefore show up in the
    // comparison.
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>((i + seed) % 251));
    return bytes;
}

void accept(Common::OutputStream& stream, const std::string& bytes) {
    unsigned length = static_cast<unsigned>(bytes.size());
    stream.Accept(bytes.data(), length);
}

TEST(OutputStreamToBufferTest, CollectsBytesAcrossChunksInOrder) {
    Common::OutputStreamToBuffer stream;
    // 10000 bytes fill one chunk and leave 1808 in the next, so buffer() has to join a full and a
    // partly filled one.
    std::string first = pattern(10000);
    accept(stream, first);
    EXPECT_EQ(first, bytesOf(stream.buffer()));
    EXPECT_EQ(first, bytesOf(stream.buffer())) << "a second collect adds nothing";
    std::string more = pattern(5, 7);
    accept(stream, more);
    EXPECT_EQ(first + more, bytesOf(stream.buffer()));
}

TEST(OutputStreamToBufferTest, KeepsEverySizeOfWriteAroundTheChunkEdge) {
    // The sizes leave one byte free, fill a chunk exactly, spill one byte over and fill two
    // chunks. The single "x" written afterwards then meets each of these states.
    for (std::size_t size : {8191u, 8192u, 8193u, 16384u}) {
        Common::OutputStreamToBuffer stream;
        std::string bytes = pattern(size);
        accept(stream, bytes);
        EXPECT_EQ(bytes, bytesOf(stream.buffer())) << size;
        accept(stream, "x");
        EXPECT_EQ(bytes + "x", bytesOf(stream.buffer())) << size;
    }
}

TEST(OutputStreamToBufferTest, ManySmallWritesMakeOneText) {
    Common::OutputStreamToBuffer stream;
    std::string expected;
    for (int i = 0; i < 7; ++i) {
        // The third slice runs from byte 6000 to 9000 and so crosses the edge in the middle of a
        // write. A different seed for each slice reveals a wrong order.
        std::string slice = pattern(3000, i);
        accept(stream, slice);
        expected += slice;
    }
    accept(stream, "");
    EXPECT_EQ(expected, bytesOf(stream.buffer()));
}

TEST(OutputStreamToBufferTest, ClearDropsCollectedAndPendingBytes) {
    Common::OutputStreamToBuffer stream;
    accept(stream, "collected");
    // This call moves the first text into the collected part, so Clear later has both collected
    // and pending bytes to drop.
    stream.buffer();
    accept(stream, pattern(9000));
    stream.Clear();
    EXPECT_EQ("", bytesOf(stream.buffer()));
    accept(stream, "again");
    EXPECT_EQ("again", bytesOf(stream.buffer()));
}

TEST(OutputStreamToBufferTest, ShiftOperatorsWriteTextForms) {
    Common::OutputStreamToBuffer stream;
    // Numbers are written as unsigned 32-bit values, so -1 comes out as 4294967295, which is 2^32
    // - 1.
    stream << "text " << Common::string("and string ") << 42u << " " << -1;
    EXPECT_EQ("text and string 42 4294967295", bytesOf(stream.buffer()));
}

TEST(OutputStreamToBufferTest, StreamsMadeWithNewAreDeletedThroughTheirBase) {
    Common::OutputStream* stream = new Common::OutputStreamToBuffer;
    *stream << "in the pool";
    EXPECT_EQ("in the pool", bytesOf(dynamic_cast<Common::OutputStreamToBuffer*>(stream)->buffer()));
    delete stream;
}

TEST(OutputStreamToConsoleTest, PrintsUpToTheFirstZeroByteWithoutFormatting) {
    Common::OutputStreamToConsole console;
    testing::internal::CaptureStdout();
    const char data[] = "50% %s %n\0hidden";
    // Only the literal's own terminator is left out. The length of 16 includes the inner zero and
    // "hidden", yet printing stops after the first 9 characters.
    unsigned length = sizeof data - 1;
    console.Accept(data, length);
    console << " end";
    fflush(stdout);
    EXPECT_EQ("50% %s %n end", testing::internal::GetCapturedStdout());
}

class OutputStreamToFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, getcwd(m_previous, sizeof m_previous));
        char directory[] = "/tmp/kdxfile.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(directory));
        m_directory = directory;
        ASSERT_EQ(0, chdir(directory));
    }
    void TearDown() override {
        unlink((m_directory + "/application.exe.log").c_str());
        unlink((m_directory + "/named.txt").c_str());
        EXPECT_EQ(0, chdir(m_previous));
        rmdir(m_directory.c_str());
    }
    static std::string contentOf(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    char m_previous[PATH_MAX] = {0};
    std::string m_directory;
};

TEST_F(OutputStreamToFileTest, DefaultFileIsTheModuleLogInTheWorkingDirectory) {
    {
        Common::OutputStreamToFile stream(false);
        accept(stream, std::string("a\0b", 3));
        // Read while the stream is still open, so the bytes must have reached the file without
        // help from the destructor.
        EXPECT_EQ(std::string("a\0b", 3), contentOf("application.exe.log")) << "each write is flushed";
    }
    {
        Common::OutputStreamToFile stream(true);
        stream << "c";
    }
    EXPECT_EQ(std::string("a\0bc", 4), contentOf(m_directory + "/application.exe.log"));
}

TEST_F(OutputStreamToFileTest, AppendKeepsContentAndTruncateStartsEmpty) {
    {
        Common::OutputStreamToFile stream("named.txt", true);
        stream << "one";
    }
    {
        Common::OutputStreamToFile stream("named.txt", true);
        stream << "two";
    }
    EXPECT_EQ("onetwo", contentOf("named.txt"));
    {
        Common::OutputStreamToFile stream("named.txt", false);
        // The old content is gone as soon as the file is opened, before anything is written.
        EXPECT_EQ("", contentOf("named.txt"));
        stream << "three";
    }
    EXPECT_EQ("three", contentOf("named.txt"));
}

TEST_F(OutputStreamToFileTest, FileThatCannotBeOpenedDropsWrites) {
    Common::OutputStreamToFile stream("missing-directory/file.txt", true);
    stream << "dropped";
    EXPECT_EQ(-1, access("missing-directory/file.txt", F_OK));
}

}  // namespace
