// A shipped topology with a few words added: its text with `insert` placed right after the first
// occurrence of `after` (an array more, a feature more), for a test to load.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string withInserted(std::string json, const std::string& after, const std::string& insert) {
    const size_t at = json.find(after);
    EXPECT_NE(at, std::string::npos) << after;
    if (at != std::string::npos) json.insert(at + after.size(), insert);
    return json;
}

inline std::string editedTopology(const std::string& path, const std::string& after, const std::string& insert) {
    std::ifstream shipped(path);
    std::stringstream topology;
    topology << shipped.rdbuf();
    return withInserted(topology.str(), after, insert);
}
