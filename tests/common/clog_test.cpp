/*
 * Tests the shared logger behind Logger(): the form of a line, formatting, pausing, delivery to
 * several streams and the hex dump. RecordingStream objects registered with the logger write into
 * the fixture's Journal, from which lines() and messages() rebuild what one stream received. The
 * logger outlives a single test, so the fixture unregisters the streams and resumes logging both
 * before and after. A stream must be registered before the log call whose output is checked.
 */
#include "common/clog.h"
#include "common/globalstaticallocator.h"
#include "common/outputstream.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using Common::Logger;

namespace {

// Records every write of every stream, in order.
struct Journal {
    std::vector<std::pair<int, std::string>> writes;
};

// Keeps a reference, so the journal must outlive the stream. The fixture sees to that by
// unregistering the streams in TearDown, before its members are destroyed.
class RecordingStream : public Common::OutputStream {
public:
    RecordingStream(Journal& journal, int id) : m_journal(journal), m_id(id) {}
    void Accept(const char* data, const unsigned& length) override {
        m_journal.writes.push_back({m_id, std::string(data, length)});
    }

private:
    Journal& m_journal;
    int m_id;
};

// Whether text has a shape, character by character: 'A' an upper-case letter, 'a' a
// lower-case one, '9' a digit, '_' a space or a digit; any other character stands for itself.
bool hasShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character functions expect the range of unsigned char; a negative char passed to
        // them is undefined behaviour.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        bool fits;
        switch (shape[i]) {
            case 'A':
                fits = std::isupper(c) != 0;
                break;
            case 'a':
                fits = std::islower(c) != 0;
                break;
            case '9':
                fits = std::isdigit(c) != 0;
                break;
            case '_':
                fits = c == ' ' || std::isdigit(c);
                break;
            default:
                fits = text[i] == shape[i];
        }
        if (!fits) return false;
    }
    return true;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Streams or a pause left by earlier use of the logger would change what the test records.
        Logger().UnRegisterAllOutputStreams();
        Logger().Resume();
    }
    void TearDown() override {
        Logger().UnRegisterAllOutputStreams();
        Logger().Resume();
    }

    void record(int id = 1) {
        Logger().RegisterOutputStream(Common::shared_ptr<Common::OutputStream>(new RecordingStream(m_journal, id)));
    }
    // The lines received by one stream, each the concatenation of its writes.
    std::vector<std::string> lines(int id = 1) const {
        std::vector<std::string> result;
        std::string line;
        for (const auto& write : m_journal.writes) {
            if (write.first != id) continue;
            line += write.second;
            // The line end arrives as a write of its own, so a newline inside the text does not
            // split the line. Writes with no line end after them are not returned.
            if (write.second == "\r\n") {
                result.push_back(line);
                line.clear();
            }
        }
        return result;
    }
    // The messages of the lines, without time prefix and line end.
    std::vector<std::string> messages(int id = 1) const {
        std::vector<std::string> result;
        for (const std::string& line : lines(id)) {
            EXPECT_GE(line.size(), 29u);
            // The prefix takes 1 + 24 + 2 = 27 characters: bracket, time, then bracket and space.
            // The line end adds 2, hence 29.
            result.push_back(line.substr(27, line.size() - 29));
        }
        return result;
    }

    Journal m_journal;
};

TEST_F(LoggerTest, LineIsTimeInBracketsThenTextThenCarriageReturnLineFeed) {
    Common::shared_ptr<Common::OutputStream> buffer(new Common::OutputStreamToBuffer);
    Logger().RegisterOutputStream(buffer);
    // The clock may reach the next second during the call, so the stamp may match the time before
    // or after it. ctime_r ends its text with a newline, which is why 24 characters are compared.
    time_t before = time(nullptr);
    Logger().Log("%d", 3);
    time_t after = time(nullptr);
    std::string text(dynamic_cast<Common::OutputStreamToBuffer&>(*buffer).buffer().c_str());
    ASSERT_TRUE(hasShape(text, "[Aaa Aaa _9 99:99:99 9999] 3\r\n")) << text;
    char expectedBefore[32] = {0};
    char expectedAfter[32] = {0};
    ctime_r(&before, expectedBefore);
    ctime_r(&after, expectedAfter);
    std::string stamp = text.substr(1, 24);
    EXPECT_TRUE(stamp == std::string(expectedBefore, 24) || stamp == std::string(expectedAfter, 24)) << stamp;
}

TEST_F(LoggerTest, HeapUsageReportNamesThePoolsHeapBytes) {
    Common::GlobalStaticAllocator::Initialize();
    // The fixed number expected below requires that the pool makes up the whole total, so the test
    // stops here if it does not.
    ASSERT_EQ(static_cast<std::int32_t>(Common::GlobalStaticAllocator::POOL_SIZE), Common::s_gTotalHeapMemory);
    record();
    Common::LogTotalHeapMemory();
    ASSERT_EQ(5u, m_journal.writes.size());
    EXPECT_EQ("Total Heap Usage: 655350\n", m_journal.writes[3].second);
}

TEST_F(LoggerTest, EachLineIsFiveWrites) {
    record();
    Logger().Log("message");
    ASSERT_EQ(5u, m_journal.writes.size());
    EXPECT_EQ("[", m_journal.writes[0].second);
    EXPECT_EQ(24u, m_journal.writes[1].second.size());
    EXPECT_EQ("] ", m_journal.writes[2].second);
    EXPECT_EQ("message", m_journal.writes[3].second);
    EXPECT_EQ("\r\n", m_journal.writes[4].second);
}

TEST_F(LoggerTest, FormatsWithArgumentsOfTheirWidthAndCutsLongText) {
    record();
    // 1ULL << 40 does not fit into 32 bits, and an argument read at the wrong width could also
    // spoil the 7 after it.
    Logger().Log("%s %llu %u", "big", 1ULL << 40, 7u);
    std::string longText(3000, 'a');
    Logger().Log("%s", longText.c_str());
    std::vector<std::string> logged = messages();
    ASSERT_EQ(2u, logged.size());
    EXPECT_EQ("big 1099511627776 7", logged[0]);
    EXPECT_EQ(std::string(2047, 'a'), logged[1]);
}

TEST_F(LoggerTest, TextsThatAreNotFormatsAreWrittenAsTheyStand) {
    record();
    Logger().Log(Common::string("50% %s %n done"));
    // A writable array, not a literal; %% must stay two characters.
    char text[] = "%d%%";
    Logger().Log(text);
    Logger().Log("ends with newline\n");
    std::vector<std::string> logged = lines();
    ASSERT_EQ(3u, logged.size());
    EXPECT_EQ("50% %s %n done", messages()[0]);
    EXPECT_EQ("%d%%", messages()[1]);
    EXPECT_EQ("ends with newline\n\r\n", logged[2].substr(27)) << "a newline of the text stays";
}

TEST_F(LoggerTest, PausedLinesAreDroppedNotQueued) {
    record();
    Logger().Log("before");
    Logger().Pause();
    Logger().Log("during");
    Logger().LogDataBuffer(reinterpret_cast<unsigned char*>(const_cast<char*>("x")), 1);
    Logger().Resume();
    Logger().Log("after");
    EXPECT_EQ((std::vector<std::string>{"before", "after"}), messages());
}

TEST_F(LoggerTest, StreamsReceiveEachLineInRegistrationOrder) {
    record(1);
    record(2);
    Logger().Log("one");
    Logger().Log("two");
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), messages(1));
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), messages(2));
    ASSERT_EQ(20u, m_journal.writes.size());
    // Two lines to two streams at five writes each make 20. Stream 1 gets its whole line before
    // stream 2 starts, so writes 0 to 4 belong to 1, 5 to 9 to 2, and the second line repeats
    // this.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(i % 10 < 5 ? 1 : 2, m_journal.writes[i].first) << i;
}

TEST_F(LoggerTest, StreamRegisteredTwiceReceivesEveryLineTwice) {
    Common::shared_ptr<Common::OutputStream> stream(new RecordingStream(m_journal, 1));
    Logger().RegisterOutputStream(stream);
    Logger().RegisterOutputStream(stream);
    Logger().Log("twice");
    EXPECT_EQ((std::vector<std::string>{"twice", "twice"}), messages());
}

TEST_F(LoggerTest, NothingIsWrittenWithoutRegisteredStreams) {
    Common::shared_ptr<Common::OutputStream> stream(new RecordingStream(m_journal, 1));
    Logger().RegisterOutputStream(stream);
    Logger().UnRegisterAllOutputStreams();
    EXPECT_EQ(1, stream.use_count()) << "the logger kept a reference";
    Logger().Log("lost");
    Logger().LogDataBuffer(reinterpret_cast<unsigned char*>(const_cast<char*>("lost")), 4);
    EXPECT_TRUE(m_journal.writes.empty());
}

TEST_F(LoggerTest, LogStreamSendsItsTextBackAsOneMessage) {
    record();
    Common::OutputStreamToLog toLog;
    toLog << "100% %s";
    EXPECT_EQ((std::vector<std::string>{"100% %s"}), messages());
}

const char* const kHeader = "      00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 0123456789ABCDEF\n";
const char* const kRule = "      ----------------------------------------------------------------\n";

// Fills up to 54 columns and cuts what is longer: 6 columns for the offset and 16 times 3 for the
// bytes. The character part follows directly.
std::string padded(const std::string& hexPart) { return (hexPart + std::string(54, ' ')).substr(0, 54); }

// title becomes part of the test name, so it may hold only characters allowed there. rows leaves
// out the empty lines, which the test adds itself.
struct DumpCase {
    const char* title;
    std::vector<unsigned char> bytes;
    std::vector<std::string> rows;
};

class HexDumpTest : public LoggerTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(HexDumpTest, WritesHeaderRuleAndOneRowWithEmptyLinePerSixteenBytes) {
    record();
    // A copy, because the parameter is const and LogDataBuffer takes a pointer to writable bytes.
    std::vector<unsigned char> bytes = GetParam().bytes;
    Logger().LogDataBuffer(bytes.data(), static_cast<int>(bytes.size()));
    std::vector<std::string> expected = {kHeader, kRule};
    for (const std::string& row : GetParam().rows) {
        expected.push_back(row);
        expected.push_back("\n");
    }
    EXPECT_EQ(expected, messages());
}

std::vector<unsigned char> counting(int count) {
    std::vector<unsigned char> bytes;
    // Runs from '0' (0x30) to '?' (0x3F) and starts again, so all full rows have the same hex and
    // character parts and differ in the offset alone.
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(0x30 + i % 16));
    return bytes;
}

const std::string kFullHex = "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F ";

// An empty buffer gives the header and rule alone. 0x00 and 0x7F appear as dots. The 17th byte
// opens a second row at offset 0x10, shown as 010.
INSTANTIATE_TEST_SUITE_P(
    Dumps, HexDumpTest,
    ::testing::Values(DumpCase{"Empty", {}, {}},
                      DumpCase{"ThreeBytes", {0x41, 0x00, 0x7F}, {padded(" 000  41 00 7F ") + "A.."}},
                      DumpCase{
                          "PercentSignsStayAsTheyAre", {'%', 's', '%', 'n'}, {padded(" 000  25 73 25 6E ") + "%s%n"}},
                      DumpCase{"SeventeenBytes",
                               counting(17),
                               {padded(" 000  " + kFullHex) + "0123456789:;<=>?", padded(" 010  30 ") + "0"}}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.title); });

TEST_F(LoggerTest, HexDumpFromOffset1000CutsTheHexPartAtFiftyFourColumns) {
    record();
    std::vector<unsigned char> bytes = counting(0x1010);
    Logger().LogDataBuffer(bytes.data(), static_cast<int>(bytes.size()));
    std::vector<std::string> logged = messages();
    // 0x1010 bytes make 0x101 rows, each with an empty line, after the header and rule: 2 + 2 *
    // 257 = 516 messages.
    ASSERT_EQ(2u + 2u * 0x101u, logged.size());
    EXPECT_EQ(padded(" FF0  " + kFullHex) + "0123456789:;<=>?", logged[logged.size() - 4]);
    // The four-digit offset takes 7 columns instead of 6, so 47 of the 48 hex characters fit into
    // 54 and the space before the character part is lost.
    EXPECT_EQ(" 1000  " + kFullHex.substr(0, 47) + "0123456789:;<=>?", logged[logged.size() - 2]);
}

}  // namespace
