// A stream buffer that records what had reached it at each flush.
#pragma once

#include <sstream>
#include <string>
#include <vector>

class FlushRecorder : public std::stringbuf {
public:
    std::vector<std::string> flushed;

protected:
    int sync() override {
        flushed.push_back(str());
        return 0;
    }
};
