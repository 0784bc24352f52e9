// What a configuration command had already done on the controller when it stopped with an error.
// The logical drives and the spares of the controller (or storage system) are noted before the
// command; after a failure the controller is read again, and the logical drives it now shows
// created, deleted or laid out anew, and the spares its arrays gained or lost, are found for the
// completion line (cli/report/completion_line.h).
// Only what the controller shows is told: an array the tree alone holds, with its spares, is what a
// command meant to make, not what it made.
// A read that fails tells nothing: what the failed reads would have shown is said to be not known,
// never taken for unchanged.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/model/cmfacade.h"
#include "cli/report/completion_line.h"

class CCompletionReport {
public:
    // Notes the logical drives below the controller or storage system of the device.
    explicit CCompletionReport(const DevicePtr& device);

    // Reads the controller again and finds what changed since the note, and whether all of it
    // could be read.
    CChanges afterFailure() const;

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

    DevicePtr m_scope;
    Drives m_before;
    SpareNote m_sparesBefore;
    // The requests that may change the hardware sent before the note.
    unsigned long m_writesBefore;
};
