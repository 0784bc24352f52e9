#include "io/library_file_check.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace LibraryFileCheck {

namespace {

// Subfolders in which the loader looks for a variant of a library before the folder itself: the
// capability folders and the legacy platform and feature folders of this machine's loader.
const char* const kCapabilityFolders[] = {"glibc-hwcaps", "tls", "x86_64", "haswell", "xeon_phi", "avx512_1"};

class File {
public:
    explicit File(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (m_fd >= 0) close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    uint64_t size() const {
        struct stat status = {};
        return fstat(m_fd, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
    }
    bool read(void* into, size_t length, uint64_t offset) const {
        return pread(m_fd, into, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
    }

private:
    int m_fd;
};

bool isElfOfThisMachine(const Elf64_Ehdr& header) {
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_machine == EM_X86_64 &&
           header.e_phentsize == sizeof(Elf64_Phdr);
}

bool readElfHeader(const File& file, Elf64_Ehdr& header) {
    return file.isOpen() && file.read(&header, sizeof header, 0) && isElfOfThisMachine(header);
}

// The end of a table or segment; past every file when the sum does not fit.
uint64_t endOf(uint64_t offset, uint64_t length) { return offset + length < offset ? UINT64_MAX : offset + length; }

bool hasCapabilityFolders(const std::string& folder) {
    for (const char* name : kCapabilityFolders) {
        struct stat status = {};
        if (stat((folder + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
    }
    return false;
}

struct SearchPath {
    std::vector<std::string> folders;  // up to the loader's cache, in the loader's order
    bool complete = false;
};

// The loader's search folders for a dlopen of this program, as the loader itself lists them; its
// cache, which it reads between these and its default folders, is no folder and is not listed.
SearchPath searchBeforeCache() {
    SearchPath path;
    void* program = dlopen(nullptr, RTLD_LAZY);
    if (program == nullptr) return path;
    Dl_serinfo size = {};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::unique_ptr<Dl_serinfo, decltype(&std::free)> info(static_cast<Dl_serinfo*>(std::malloc(size.dls_size)),
                                                               &std::free);
        if (info && dlinfo(program, RTLD_DI_SERINFOSIZE, info.get()) == 0 &&
            dlinfo(program, RTLD_DI_SERINFO, info.get()) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i) {
                const Dl_serpath& entry = info->dls_serpath[i];
                if (entry.dls_flags & LA_SER_DEFAULT) break;
                path.folders.push_back(entry.dls_name);
            }
            path.complete = true;
        }
    }
    dlclose(program);
    return path;
}

}  // namespace

std::string fileBeforeLoaderCache(const char* name) {
    const SearchPath search = searchBeforeCache();
    if (!search.complete) return "";
    for (const std::string& folder : search.folders) {
        if (hasCapabilityFolders(folder)) return "";
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), F_OK) != 0) continue;
        // The loader passes over a file it cannot open or that is no library of this machine.
        Elf64_Ehdr header = {};
        return readElfHeader(File(candidate), header) ? candidate : "";
    }
    return "";
}

std::string loadedFile(void* library) {
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return "";
    return map->l_name;
}

std::string truncation(const std::string& path) {
    const File file(path);
    Elf64_Ehdr header = {};
    if (!readElfHeader(file, header)) return "";
    const uint64_t size = file.size();
    uint64_t described = endOf(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr));
    if (header.e_shoff != 0)
        described = std::max(described, endOf(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize));
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (described <= size && file.read(segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff)) {
        for (const Elf64_Phdr& segment : segments)
            described = std::max(described, endOf(segment.p_offset, segment.p_filesz));
    }
    if (described <= size) return "";
    return path + " is truncated: " + std::to_string(size) + " bytes where its headers describe " +
           (described == UINT64_MAX ? std::string("more") : std::to_string(described));
}

}  // namespace LibraryFileCheck
