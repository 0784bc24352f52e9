/*
 * Checks which lines Device::perform writes to the logger for a success, a failure and a profiled
 * run. The fixture registers a capturing stream for each test, and the test compares the captured
 * lines after performing an operation on the root. Logger streams and switches are process-wide,
 * so TearDown puts both back.
 */
#include <gtest/gtest.h>

#include "common/clog.h"
#include "common/outputstream.h"
#include "core/kelmmodswitches.h"
#include "testtree.h"

using namespace TestTree;

namespace {

// The logged lines, without their time stamps.
class Lines : public Common::OutputStream {
public:
    // Only collects, because a call need not deliver exactly one whole line. The splitting is left
    // to lines().
    void Accept(const char* data, const unsigned& length) override { m_text.append(data, length); }
    // Returns the lines ended by CRLF; text after the last CRLF is left out. Everything up to the
    // first "] " is dropped, so "[t] a = b" gives "a = b", and a line without that mark is kept
    // whole.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::string::size_type start = 0, end;
        while ((end = m_text.find("\r\n", start)) != std::string::npos) {
            std::string line = m_text.substr(start, end - start);
            const std::string::size_type stamp = line.find("] ");
            result.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
            start = end + 2;
        }
        return result;
    }

private:
    std::string m_text;
};

class FailingRead : public ScriptedRead {
public:
    FailingRead() : ScriptedRead("OPERATION_READ_FAILS") {}
    Core::OperationReturn visit(Core::Device&) override {
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    }
};

class PerformLogTest : public ::testing::Test {
protected:
    // The shared pointer made in SetUp owns this object. The raw pointer is only for reading the
    // lines back and must not be deleted.
    Lines* lines = new Lines();
    DevicePtr root{new Root()};
    void SetUp() override { Common::Logger().RegisterOutputStream(Common::shared_ptr<Common::OutputStream>(lines)); }
    void TearDown() override {
        Common::Logger().UnRegisterAllOutputStreams();
        // A profiling switch left on would add lines to the log of later tests.
        Interface::KELMMod::SetSwitches(false, false);
    }
};

TEST_F(PerformLogTest, ASuccessLogsOnlyThePerformLine) {
    root->perform(OperationPtr(new ScriptedRead()));
    EXPECT_EQ((std::vector<std::string>{"Performing Operation:  OPERATION_READ_TEST"}), lines->lines());
}

// The operation returns a status only, so the operation name and the device id are added by
// perform. The empty string at the end is the blank line that closes the block.
TEST_F(PerformLogTest, AFailureLogsItsAttributesInNameOrder) {
    root->perform(OperationPtr(new FailingRead()));
    EXPECT_EQ((std::vector<std::string>{
                  "Performing Operation:  OPERATION_READ_FAILS", "ATTR_NAME_OPERATION_NAME = OPERATION_READ_FAILS",
                  "ATTR_NAME_STATUS = ATTR_VALUE_STATUS_FAILURE", "ATTR_NAME_UNIQUE_ID = MR:0", ""}),
              lines->lines());
}

TEST_F(PerformLogTest, ProfilingTimesAndLogsEveryPerform) {
    Interface::KELMMod::SetSwitches(false, true);
    Core::OperationReturn result = root->perform(OperationPtr(new ScriptedRead()));
    EXPECT_TRUE(result.hasAttribute("ATTR_NAME_PERFORM_TIME"));
    // One perform line, four attributes and the closing blank line make 6, although the operation
    // succeeded.
    ASSERT_EQ(6u, lines->lines().size());
    // Name order puts the time at index 2, after the perform line and the operation name. Its
    // value differs from run to run, so only the beginning is compared.
    EXPECT_EQ(0u, lines->lines()[2].find("ATTR_NAME_PERFORM_TIME = "));
    EXPECT_EQ("", lines->lines()[5]);
}

}  // namespace
