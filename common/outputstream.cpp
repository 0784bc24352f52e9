/*
 * Turns written values into bytes and hands them to a sink's Accept. The buffer sink copies them
 * into a chain of chunks that are joined into one text only when it is read back, so many small
 * writes do not regrow a string each time. The other sinks pass each write on at once, to standard
 * output, a file or the logger.
 */
#include "common/outputstream.h"

#include <cstring>
#include <vector>

#include "common/clog.h"
#include "common/osmodule.h"

namespace Common {

OutputStream& OutputStream::operator<<(const char* text) {
    Accept(text, static_cast<unsigned>(strlen(text)));
    return *this;
}

OutputStreamToBuffer::OutputStreamToBuffer() : m_fill(0) {}

OutputStreamToBuffer::~OutputStreamToBuffer() { Clear(); }

void OutputStreamToBuffer::appendChunk() {
    m_chunks.push_back(new char[CHUNK_SIZE]);
    m_fill = 0;
}

void OutputStreamToBuffer::Accept(const char* data, const unsigned& length) {
    if (m_chunks.empty()) appendChunk();
    unsigned remaining = length;
    // The last chunk has room whenever a pass starts, because a chunk that fills up is followed at
    // once by an empty one; room is therefore never 0. Writing 10000 bytes into an empty buffer
    // fills one chunk and leaves m_fill at 1808 in the second.
    while (remaining > 0) {
        unsigned room = static_cast<unsigned>(CHUNK_SIZE - m_fill);
        unsigned count = remaining < room ? remaining : room;
        memcpy(*(--m_chunks.end()) + m_fill, data, count);
        m_fill += static_cast<int>(count);
        data += count;
        remaining -= count;
        if (m_fill == CHUNK_SIZE) appendChunk();
    }
}

void OutputStreamToBuffer::Collect() {
    if (m_chunks.empty()) return;
    std::vector<char> bytes(m_text.c_str(), m_text.c_str() + m_text.size());
    while (!m_chunks.empty()) {
        char* chunk = *m_chunks.begin();
        m_chunks.pop_front();
        // The chunk was unlinked above, so an empty list marks the last one, which holds only
        // m_fill bytes; the earlier ones are full.
        bytes.insert(bytes.end(), chunk, chunk + (m_chunks.empty() ? m_fill : CHUNK_SIZE));
        delete[] chunk;
    }
    m_fill = 0;
    m_text = Common::string(bytes.data(), static_cast<unsigned>(bytes.size()));
}

const Common::string& OutputStreamToBuffer::buffer() {
    Collect();
    return m_text;
}

void OutputStreamToBuffer::Clear() {
    while (!m_chunks.empty()) {
        delete[] * m_chunks.begin();
        m_chunks.pop_front();
    }
    m_fill = 0;
    m_text = "";
}

void OutputStreamToConsole::Accept(const char* data, const unsigned&) { fputs(data, stdout); }

OutputStreamToFile::OutputStreamToFile(const bool& append) : m_file(nullptr) {
    Common::string path = Common::moduleName() + ".log";
    Open(path.c_str(), append);
}

OutputStreamToFile::OutputStreamToFile(const char* path, const bool& append) : m_file(nullptr) { Open(path, append); }

OutputStreamToFile::~OutputStreamToFile() {
    if (m_file) fclose(m_file);
}

void OutputStreamToFile::Open(const char* path, const bool& append) { m_file = fopen(path, append ? "ab" : "wb"); }

void OutputStreamToFile::Accept(const char* data, const unsigned& length) {
    if (!m_file) return;
    fwrite(data, length, 1, m_file);
    fflush(m_file);
}

void OutputStreamToLog::Accept(const char* data, const unsigned&) { Logger().Log(Common::string(data)); }

}  // namespace Common
