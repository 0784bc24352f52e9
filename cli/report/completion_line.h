// The completion line: what a configuration command had done when it stopped with an error, told
// below the error. It is made by one function from two things found: the targets a run through
// several had done (cli/report/target_run.h), and the changes the controller shows when read back
// (cli/report/completion_report.h) or a failed operation's return names.
#pragma once

#include <string>
#include <vector>

// Targets that had the same done to them, as the completion line tells them.
struct CCompletedTargets {
    // What a step does to its target, in the completion line's words.
    static constexpr char kChanged[] = "changed";
    static constexpr char kDeleted[] = "deleted";
    static constexpr char kConfigured[] = "configured";
    static constexpr char kCreated[] = "created";

    std::string done;
    // As the listings name them.
    std::vector<std::string> names;
};

// The changes found below a controller or storage system after a failure.
struct CChanges {
    // The numbers of the logical drives, as the listings show them.
    std::vector<std::string> created, deleted, changed;
    // Further sentences (the spares an array gained or lost), told after the logical drives.
    std::vector<std::string> more;
    // False when part of it could not be read: whether more was done is then not known.
    bool allRead = true;
};

namespace CompletionLine {

// The line for the targets done and the changes found, the targets first; an empty text only when
// nothing was done and all was read.
std::string line(const std::vector<CCompletedTargets>& done, const CChanges& changes);
// The line for targets a command with several had done after its last error; with `allRead`
// false, it says that whether more was done is not known.
std::string after(const CCompletedTargets& targets, bool allRead = true);
// "logicaldrive 2 was ", "logicaldrives 2 and 3 were ", "physicaldrives 1I:1:1, 1I:1:2 and 1I:1:3 were "
// followed by done; names of several kinds, or of a kind named without such a word (a controller),
// in full.
std::string sentence(const std::vector<std::string>& names, const std::string& done);
// The line as the detail below an error; an empty text for an empty line.
std::string detail(const std::string& line);

}  // namespace CompletionLine
