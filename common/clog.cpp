/*
 * Stamps each line with the local time and writes it to the registered streams. The printf-style
 * and dump calls build their text first and then pass it to LogMessage, where the stamp is added
 * and the streams are walked. The stream list and the pause flag live at file scope rather than in
 * a Logger object. Lines logged before a stream is registered, or during a pause, are dropped and
 * not queued.
 */
#include "common/clog.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/ctllist.h"
#include "common/outputstream.h"

namespace Common {

namespace {

typedef Common::list<Common::shared_ptr<Common::OutputStream>> StreamList;

// Never destroyed, so that objects destroyed at exit may still log.
StreamList& s_outputStreamList() {
    // Created on the first call, so a stream can be registered even while other static objects are
    // still being constructed.
    static StreamList* streams = new StreamList;
    return *streams;
}

bool s_logPaused = false;

// A line with nowhere to go is neither stamped nor formatted.
bool unheard() { return s_logPaused || s_outputStreamList().empty(); }

const int kFormatBufferSize = 2048;
const int kDumpTextSize = 1024;
// Six characters of offset (" 000  ") plus 16 times three for "XX " make 54, the column where the
// character part starts.
const int kDumpRowWidth = 54;

}  // namespace

void Logger::LogMessage(const char* text) {
    if (unheard()) return;
    time_t now = time(nullptr);
    char timeText[32] = {0};
    ctime_r(&now, timeText);
    size_t length = strlen(timeText);
    // ctime_r ends its text with a newline, which would split the line after the stamp.
    if (length > 0) timeText[length - 1] = '\0';
    StreamList& streams = s_outputStreamList();
    for (StreamList::iterator it = streams.begin(); it != streams.end(); ++it) {
        OutputStream& stream = **it;
        stream << "[";
        stream << static_cast<const char*>(timeText);
        stream << "] ";
        stream << text;
        stream << "\r\n";
    }
}

void Logger::Log(const char* format, ...) {
    if (unheard()) return;
    char buffer[kFormatBufferSize] = {0};
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // The text is already expanded, so a percent sign that came from an argument is not read as a
    // format again.
    LogMessage(buffer);
}

void Logger::Log(const Common::string& text) { LogMessage(text.c_str()); }

void Logger::Log(char* text) { LogMessage(text); }

void Logger::LogDataBuffer(unsigned char* data, int length) {
    if (unheard()) return;
    Log("      00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 0123456789ABCDEF\n");
    Log("      ----------------------------------------------------------------\n");
    char hexPart[kDumpTextSize] = {0};
    char charPart[kDumpTextSize] = {0};
    char row[kDumpTextSize] = {0};
    size_t hexLength = 0;
    size_t charLength = 0;
    for (int i = 0; i < length; ++i) {
        if (i % 16 == 0)
            hexLength += snprintf(hexPart + hexLength, sizeof hexPart - hexLength, " %03X  ", static_cast<unsigned>(i));
        hexLength += snprintf(hexPart + hexLength, sizeof hexPart - hexLength, "%02X ", static_cast<unsigned>(data[i]));
        charPart[charLength++] = isprint(data[i]) ? static_cast<char>(data[i]) : '.';
        if ((i + 1) % 16 == 0 || i + 1 == length) {
            // Pads a short last row and overwrites the terminator left by snprintf. With 3 bytes
            // the hex part ends at 15, and the blanks carry it past column 54, so the characters
            // still line up.
            memset(hexPart + hexLength, ' ', 48);
            memcpy(row, hexPart, kDumpRowWidth);
            memcpy(row + kDumpRowWidth, charPart, charLength);
            LogMessage(row);
            Log("\n");
            memset(hexPart, 0, sizeof hexPart);
            memset(charPart, 0, sizeof charPart);
            // The zeroed row also supplies the terminator after the copied characters, since
            // charPart is copied without one.
            memset(row, 0, sizeof row);
            hexLength = 0;
            charLength = 0;
        }
    }
}

void Logger::RegisterOutputStream(Common::shared_ptr<Common::OutputStream> stream) {
    s_outputStreamList().push_back(stream);
}

void Logger::UnRegisterAllOutputStreams() {
    StreamList& streams = s_outputStreamList();
    while (!streams.empty()) streams.pop_front();
}

void Logger::Pause() { s_logPaused = true; }

void Logger::Resume() { s_logPaused = false; }

}  // namespace Common
