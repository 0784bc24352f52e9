// The file checks made on the management library before it is mapped and before it is called.
#include "io/library_file_check.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A path that cannot be opened gives an empty string rather than an error, which the size
// assertion in SetUp then catches.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LibraryFileCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/kdx-library-check-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_library = bytesOf(KDX_FAKE_LIBRARY);
        // The tests copy an Elf64_Ehdr out of these bytes, so a shorter library must stop them
        // here.
        ASSERT_GT(m_library.size(), sizeof(Elf64_Ehdr));
    }
    // This also runs when SetUp stopped early; m_dir is then still empty and the command names no
    // directory.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string write(const std::string& bytes) {
        const std::string path = m_dir + "/libtslimgr.so";
        // Each call replaces the file of the call before. The unnamed stream is closed at the end
        // of this statement, so the bytes are written out before the caller gets the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // Where the library's section headers start: everything the loader maps lies before it.
    size_t sectionHeaders() const {
        Elf64_Ehdr header;
        // Copying into a local header avoids reading the struct through a character buffer that
        // need not be aligned for it.
        m_library.copy(reinterpret_cast<char*>(&header), sizeof header);
        return header.e_shoff;
    }

    std::string m_dir;
    std::string m_library;
};

TEST_F(LibraryFileCheckTest, AFileShorterThanItsHeadersDescribeIsTruncated) {
    // Every cut expects the uncut size in the message, so the headers of the library must describe
    // exactly its whole length.
    const std::string whole = std::to_string(m_library.size());
    const struct {
        size_t kept;
        const char* cut;
    } cases[] = {
        {100, "inside its program headers"},
        {4096, "inside its segments"},
        {sectionHeaders(), "before its section headers"},
        {m_library.size() - 1, "by one byte"},
    };
    for (const auto& c : cases) {
        const std::string path = write(m_library.substr(0, c.kept));
        EXPECT_EQ(LibraryFileCheck::truncation(path),
                  path + " is truncated: " + std::to_string(c.kept) + " bytes where its headers describe " + whole)
            << c.cut;
    }
}

// An offset so near the end of the 64-bit range that the table or segment behind it wraps past
// zero describes more than any file holds.
TEST_F(LibraryFileCheckTest, HeadersWhoseEndWrapsPastZeroDescribeMoreThanTheFile) {
    // This is 16 bytes below the wrap: a segment of 4096 bytes placed here would seem to end at
    // 4080, well inside the file, if the sum were taken in 64 bits without a check.
    const uint64_t nearTheEnd = UINT64_MAX - 15;
    Elf64_Ehdr header;
    m_library.copy(reinterpret_cast<char*>(&header), sizeof header);
    // Without entries there would be no table to reach past the end, and no first program header
    // to patch below.
    ASSERT_GT(header.e_shnum, 0);
    ASSERT_GT(header.e_phnum, 0);

    std::string sections = m_library;
    Elf64_Ehdr moved = header;
    moved.e_shoff = nearTheEnd;
    // Replacing the same number of bytes keeps the file at its full length, so only the moved
    // offset can make it look truncated.
    sections.replace(0, sizeof moved, reinterpret_cast<const char*>(&moved), sizeof moved);

    std::string segment = m_library;
    Elf64_Phdr first;
    segment.copy(reinterpret_cast<char*>(&first), sizeof first, header.e_phoff);
    first.p_offset = nearTheEnd;
    first.p_filesz = 4096;
    segment.replace(header.e_phoff, sizeof first, reinterpret_cast<const char*>(&first), sizeof first);

    for (const std::string& bytes : {sections, segment}) {
        const std::string path = write(bytes);
        EXPECT_EQ(LibraryFileCheck::truncation(path),
                  path + " is truncated: " + std::to_string(bytes.size()) + " bytes where its headers describe more");
    }
}

// An empty result means no truncation is reported, which also covers files too short or too
// foreign to have ELF headers to judge by.
TEST_F(LibraryFileCheckTest, AWholeFileAndFilesTheLoaderRefusesItselfPass) {
    const struct {
        std::string bytes;
        const char* what;
    } cases[] = {
        {m_library, "the whole library"},
        {m_library + std::string(100, '\0'), "with bytes after its end"},
        {m_library.substr(0, 20), "shorter than an ELF header"},
        {"not a library at all, but a text that is long enough to hold an ELF header in its bytes", "no ELF file"},
        {"", "an empty file"},
    };
    for (const auto& c : cases) EXPECT_EQ(LibraryFileCheck::truncation(write(c.bytes)), "") << c.what;
    EXPECT_EQ(LibraryFileCheck::truncation(m_dir + "/missing.so"), "");
}

TEST_F(LibraryFileCheckTest, TheLoadedFileIsTheOneTheLoaderMapped) {
    void* library = dlopen(KDX_FAKE_LIBRARY, RTLD_LAZY);
    ASSERT_NE(library, nullptr);
    // Only the handle is passed in, so the path cannot simply be echoed from an argument.
    EXPECT_EQ(LibraryFileCheck::loadedFile(library), KDX_FAKE_LIBRARY);
}

}  // namespace
