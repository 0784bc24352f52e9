#include "cli/program/standard_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace {

// Holds what is printed until the stream is flushed (every print flushes), then writes it whole.
// After a refused write nothing more is written: output with a hole in it would read as whole.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor) : m_descriptor(descriptor) { restart(); }
    const std::string& failure() const { return m_failure; }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    void restart() { setp(m_buffer, m_buffer + sizeof m_buffer); }

    bool drain() {
        const char* next = pbase();
        while (m_failure.empty() && next < pptr()) {
            const ssize_t written = write(m_descriptor, next, static_cast<std::size_t>(pptr() - next));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0)
                m_failure = std::strerror(errno);
            else if (written == 0)
                m_failure = "the system wrote none of it";
            else
                next += written;
        }
        restart();
        return m_failure.empty();
    }

    int m_descriptor;
    char m_buffer[4096];
    std::string m_failure;
};

// Never destroyed: the standard streams are flushed once more after the static objects are gone.
DescriptorBuffer& standardOutput() {
    static DescriptorBuffer* buffer = new DescriptorBuffer(STDOUT_FILENO);
    return *buffer;
}

void holdIfClosed(int descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return;
    const int held = open("/dev/null", O_RDONLY);
    if (held < 0 || held == descriptor) return;
    dup2(held, descriptor);
    close(held);
}

}  // namespace

void watchStandardOutput() {
    holdIfClosed(STDOUT_FILENO);
    holdIfClosed(STDERR_FILENO);
    std::cout.rdbuf(&standardOutput());
}

std::string standardOutputFailure() {
    std::cout.flush();
    return standardOutput().failure();
}
