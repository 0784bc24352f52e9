// Prepares the simulated library for the product's code: each test gets its own state
// database, seeded from a topology, and can read the library's request log back from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/request_log.h"

class SimulatedStateFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // A topology from the simulator's own set, or one written by the test.
    void useTopologyFile(const std::string& path);
    void useTopologyText(const std::string& json);
    static std::string shippedTopology(const char* name);

    std::vector<LoggedRequest> requestLog(const std::string& condition = "1") {
        return readRequestLog(m_database, condition);
    }
    // Runs SQL on the state database, as a test's way to change the simulated state.
    void execute(const std::string& sql);
    // Runs the simulator's own tool on this test's state (`kdxsim fault ...`, say): its exit status.
    int simulatorTool(const std::string& arguments);
    // Raises an event of the class in the simulated library this process has loaded, as a
    // changing controller would: the callbacks registered for it run before this returns.
    // False when the library is not loaded.
    static bool raiseLibraryEvent(uint32_t eventClass);

private:
    std::string m_directory;
    std::string m_topologyDirectory;
    std::string m_database;
};
