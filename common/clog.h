// The logger: time-stamped lines to the registered output streams.
#pragma once

#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"

namespace Common {

class OutputStream;

// Writes "[" + local time + "] " + text + CR LF to every registered stream,
// in registration order. All loggers share one stream list and one pause
// switch; with no stream registered nothing is written. Not guarded: log
// from one thread at a time.
class Logger {
public:
    void LogMessage(const char* text);
    // A format; the formatted text is cut after 2047 characters.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Not formats: the texts are written as they stand.
    void Log(const Common::string& text);
    void Log(char* text);
    // Header, rule, then one row of offset, hex bytes and characters per 16
    // bytes, each row followed by an empty line.
    void LogDataBuffer(unsigned char* data, int length);

    void RegisterOutputStream(Common::shared_ptr<Common::OutputStream> stream);
    void UnRegisterAllOutputStreams();
    // Lines logged while paused are dropped.
    void Pause();
    void Resume();
};

}  // namespace Common
