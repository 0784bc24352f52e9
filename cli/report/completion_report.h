// What a configuration command had already done on the controller when it stopped with an error.
// The logical drives and the spares of the controller (or storage system) are noted before the
// command; after a failure the controller is read again, and the logical drives it now shows
// created, deleted or laid out anew, and the spares its arrays gained or lost, are told in one line
// below the error, after the targets a command with several had done before it (cli/report/target_run.h).
// Only what the controller shows is told: an array the tree alone holds, with its spares, is what a
// command meant to make, not what it made.
// A read that fails tells nothing: what the failed reads would have shown is said to be not known,
// never taken for unchanged.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/model/cmfacade.h"
#include "cli/report/target_run.h"

class CCompletionReport {
public:
    // Notes the logical drives below the controller or storage system of the device.
    explicit CCompletionReport(const DevicePtr& device);

    // Reads the controller again and says what changed since the note, and that the rest is not
    // known when part of it cannot be read; an empty text only when all of it was read and
    // nothing had changed.
    std::string afterFailure() const;
    // The error of a failed operation with what changed below it, at error code 1.
    void logFailure() const;
    // Performs the operation on the device. A success has changed the target of the step under way
    // (cli/report/target_run.h); a failure is reported with what changed below it, or, when the
    // controller read back whole shows nothing done, with `ifNothingDone` where one is given.
    // True for a success.
    bool perform(const DevicePtr& device, const OperationPtr& operation, const char* ifNothingDone = nullptr) const;

    // The line that tells what was done, for the numbers as the listings show them and the
    // targets done so far; an empty text when nothing was.
    static std::string line(const std::vector<std::string>& created, const std::vector<std::string>& deleted,
                            const std::vector<std::string>& changed);
    // The line for targets a command with several had done after its last error.
    static std::string lineAfter(const CCompletedTargets& targets);
    // The line as the detail below an error; an empty text for an empty line.
    static std::string detail(const std::string& line);
    // The error of a failed operation with the line below it, at error code 1.
    static void logFailure(const std::string& line);
    // The logical-drive number of a drive, or of an operation's result, as the listings show it.
    static std::string shownNumber(const Common::string& driveNumber);
    // The numbers a failed operation's return names as done before it stopped, as shown.
    static std::vector<std::string> shownNumbers(const Core::OperationReturn& result);

private:
    struct Drive {
        std::string shown;
        std::string layout;
    };
    using Drives = std::map<unsigned long, Drive>;
    // A spare of an array. The array is known by its data drives, which keep it the same array
    // when its letter changes, and named as the listing names it.
    struct Spare {
        std::vector<std::string> array;
        std::string drive;
        std::string shownArray;
        // The same spare of the same array: an array that gained or lost data drives (an expand, a
        // shrink) keeps those it had, and a drive is a data drive of one array only.
        bool operator==(const Spare& other) const;
    };
    // The spares of every array, and every physical drive found.
    struct SpareNote {
        std::vector<Spare> spares;
        std::vector<std::string> drives;
    };

    static Drives drivesBelow(const DevicePtr& scope);
    static SpareNote sparesBelow(const DevicePtr& scope);
    // The sentences for the spares of `from` that `to` lacks, one per array, in listing order. A
    // drive `to` did not find at all tells nothing: it was not read, not changed.
    static std::vector<std::string> spareChanges(const SpareNote& from, const SpareNote& to, const char* done);
    // The line for the targets done so far, the logical drives' changes and further sentences;
    // unless all was read back, it says that whether more was done is not known.
    static std::string completed(const std::vector<std::string>& created, const std::vector<std::string>& deleted,
                                 const std::vector<std::string>& changed, const std::vector<std::string>& more,
                                 bool allRead);

    DevicePtr m_scope;
    Drives m_before;
    SpareNote m_sparesBefore;
};
