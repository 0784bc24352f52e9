// libFuzzer program: arbitrary bytes as a console line and as program arguments, through every
// text step of the shell, then run by the shell object against a small hand-built device tree
// (target resolution included). Besides crashes and sanitizer findings it traps when a wrapped error
// line is wider than the console or a drive range names more ids than its address space holds.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/base/cliformatter.h"
#include "cli/program/programentry.h"
#include "common/compoundlist.h"
#include "cli/commands/storcli.h"
#include "tests/cli/linepath.h"
#include "tests/cli/shelltree.h"

namespace {

const unsigned kWidth = 79;
// The widest range: five port numbers, boxes 0 to 8, bays 0 to 35.
const std::size_t kMostIdsPerRange = 5 * 9 * 36;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

NullBuffer sinkBuffer;

void checkWrap(const std::string& text) {
    std::istringstream lines(CFormatter().format(text, "Error: ", kWidth));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > kWidth) __builtin_trap();
    }
}

void checkExpansion(const std::string& list) {
    const std::string expanded = CRangeExpander::expandDriveNumbers(list, CError::report);
    if (expanded.empty()) return;
    const std::vector<std::string> elements = Common::split(list, ",");
    std::size_t ranges = 0;
    for (const std::string& element : elements) ranges += element.find('-') != std::string::npos;
    const std::size_t ids = Common::split(expanded, ",").size();
    if (ids > elements.size() - ranges + ranges * kMostIdsPerRange) __builtin_trap();
    if (ranges == 0 && expanded != list && expanded != upperCase(list)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::cout.rdbuf(&sinkBuffer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CError::reset();

    // As typed at the console: the text up to the first zero byte.
    const std::string line(bytes.c_str());
    const kdxtest::LinePathResult path = kdxtest::followLine(line);
    static kdxtest::ShellTree tree;
    {
        StorageCLI shell(&std::cout, tree.model());
        shell.ExecuteCommandLine(path.rewritten);
    }
    tree.refreshed.clear();
    CError::reset();
    checkWrap(line);
    checkExpansion(line);

    // As program arguments: the pieces between zero bytes.
    std::vector<std::string> words = {"kdxcli"};
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        words.push_back(bytes.substr(start, end - start));
    }
    words.push_back(bytes.substr(start));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    kdxtest::followLine(oneShotLine(static_cast<int>(argv.size()), argv.data()));
    CError::reset();
    return 0;
}
