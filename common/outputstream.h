// Common::OutputStream: the byte sinks the logger writes to.
#pragma once

#include <cstdio>

#include "common/conversion.h"
#include "common/ctllist.h"
#include "common/ctlstring.h"
#include "common/globalstaticallocator.h"

namespace Common {

// Byte sink. Streams made with new live in the global static pool.
class OutputStream : public virtual Common::GlobalStaticAllocator {
public:
    virtual ~OutputStream() {}
    virtual void Accept(const char* data, const unsigned& length) = 0;

    OutputStream& operator<<(const char* text);
    // Writes the value's text form.
    template <class T>
    OutputStream& operator<<(T value) {
        Common::string text = Conversion::toString(value);
        Accept(text.c_str(), text.size());
        return *this;
    }
};

// Sink whose output is read back as text.
class DataBuffer {
public:
    virtual ~DataBuffer() {}
    virtual void Collect() {}

protected:
    Common::string m_text;
};

// Gathers bytes in 8192-byte chunks until they are collected into the text.
class OutputStreamToBuffer : public virtual OutputStream, public virtual DataBuffer {
public:
    static const int CHUNK_SIZE = 8192;

    OutputStreamToBuffer();
    ~OutputStreamToBuffer() override;

    void Accept(const char* data, const unsigned& length) override;
    // Moves every byte written so far to the end of the text.
    void Collect() override;
    // Everything written since the last Clear(), zero bytes included.
    const Common::string& buffer();
    void Clear();

private:
    void appendChunk();

    Common::list<char*> m_chunks;
    int m_fill;
};

// Standard output; the text is written up to its first zero byte.
class OutputStreamToConsole : public OutputStream {
public:
    ~OutputStreamToConsole() override {}
    void Accept(const char* data, const unsigned& length) override;
};

// A file, each write flushed at once. A file that cannot be opened drops
// everything written.
class OutputStreamToFile : public OutputStream {
public:
    // The module's log file in the working directory.
    explicit OutputStreamToFile(const bool& append);
    OutputStreamToFile(const char* path, const bool& append);
    ~OutputStreamToFile() override;

    OutputStreamToFile(const OutputStreamToFile&) = delete;
    OutputStreamToFile& operator=(const OutputStreamToFile&) = delete;

    void Accept(const char* data, const unsigned& length) override;

private:
    void Open(const char* path, const bool& append);

    FILE* m_file;
};

// Back into the logger, one message per write (never register it there: it
// would feed itself).
class OutputStreamToLog : public OutputStream {
public:
    ~OutputStreamToLog() override {}
    void Accept(const char* data, const unsigned& length) override;
};

}  // namespace Common
