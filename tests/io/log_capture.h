// Collects what the logger writes while a test runs, one message per line
// (the time stamp and line end taken off).
#pragma once

#include "common/clog.h"
#include "common/outputstream.h"

#include <cctype>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture() {
        Common::Logger().UnRegisterAllOutputStreams();
        Common::Logger().Resume();
        Common::Logger().RegisterOutputStream(Common::shared_ptr<Common::OutputStream>(new Recorder(m_text)));
    }
    ~LogCapture() { Common::Logger().UnRegisterAllOutputStreams(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> messages() const {
        std::vector<std::string> result;
        size_t start = 0;
        for (size_t end; (end = m_text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = m_text.substr(start, end - start);
            size_t stamp = line.find("] ");
            result.push_back(line[0] == '[' && stamp != std::string::npos ? line.substr(stamp + 2) : line);
        }
        return result;
    }
    void clear() { m_text.clear(); }

private:
    class Recorder : public Common::OutputStream {
    public:
        explicit Recorder(std::string& text) : m_text(text) {}
        void Accept(const char* data, const unsigned& length) override { m_text.append(data, length); }

    private:
        std::string& m_text;
    };

    std::string m_text;
};

// Whether a message is the profiling line "<subject> took <seconds> seconds", the seconds
// written as one or more digits, a point and six digits.
inline bool isTimingMessage(const std::string& message, const std::string& subject) {
    const std::string head = subject + " took ";
    const std::string tail = " seconds";
    if (message.size() < head.size() + tail.size() || message.compare(0, head.size(), head) != 0 ||
        message.compare(message.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string seconds = message.substr(head.size(), message.size() - head.size() - tail.size());
    const size_t point = seconds.find('.');
    if (point == std::string::npos || point == 0 || seconds.size() - point - 1 != 6) return false;
    for (size_t i = 0; i < seconds.size(); ++i)
        if (i != point && !std::isdigit(static_cast<unsigned char>(seconds[i]))) return false;
    return true;
}
