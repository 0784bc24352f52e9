/*
 * Turns raw drive readings into published attributes and text. A rebuild is remembered by storing
 * the number of the running re-enumeration beside the status, which a later reading of the same
 * drive compares with its own. The erase word is decoded through tables covering all values of its
 * bit fields, and progress is computed from block counts.
 */
#include "storage/drive_reading.h"

#include "commands/structures/layout_limits.h"
#include "common/conversion.h"
#include "core/reenumeration_pass.h"
#include "operations/filters/controller_feature_filters.h"
#include "schema/storagemodnames.h"
#include "storage/reader_publishing.h"

namespace Operations {
namespace DriveReading {

namespace {

namespace PD = Interface::StorageMod::PhysicalDrive;

// Indexed by the 3-bit state, so all eight entries must stay; 0, 2, 6 and 7 show as erasing.
const char* const kEraseStatuses[] = {
    PD::ATTR_VALUE_ERASE_STATUS_ERASING, PD::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE,
    PD::ATTR_VALUE_ERASE_STATUS_ERASING, PD::ATTR_VALUE_ERASE_STATUS_COMPLETED,
    PD::ATTR_VALUE_ERASE_STATUS_FAILED,  PD::ATTR_VALUE_ERASE_STATUS_ABORTED,
    PD::ATTR_VALUE_ERASE_STATUS_ERASING, PD::ATTR_VALUE_ERASE_STATUS_ERASING,
};

const char* const kErasePatterns[] = {
    PD::ATTR_VALUE_ERASE_PATTERN_1, PD::ATTR_VALUE_ERASE_PATTERN_2, PD::ATTR_VALUE_ERASE_PATTERN_3,
    PD::ATTR_VALUE_ERASE_PATTERN_4, PD::ATTR_VALUE_ERASE_PATTERN_2, PD::ATTR_VALUE_ERASE_PATTERN_2,
    PD::ATTR_VALUE_ERASE_PATTERN_2, PD::ATTR_VALUE_ERASE_PATTERN_2,
};

// The re-enumeration in which a logical drive's reading named the drive rebuilding.
const char kRebuildingInPass[] = "RebuildingInPass";

// 0 outside a re-enumeration: nothing read there is kept for a later reading.
unsigned long runningPass() { return Core::ReenumerationPass::isOpen() ? Core::ReenumerationPass::current() : 0; }

}  // namespace

void publishRebuilding(Core::Device& drive) {
    ReaderPublishing::publishText(drive, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_REBUILDING);
    ReaderPublishing::publishPrivate(drive, kRebuildingInPass, Common::Any(runningPass()));
}

void keepRebuilding(Core::Device& drive) {
    // Pass 0 is refused because a naming made outside a re-enumeration is stored as 0 too, and two
    // such readings would otherwise match.
    const unsigned long pass = runningPass();
    if (pass != 0 && drive.hasPrivateAttribute(kRebuildingInPass) &&
        drive.getPrivateValueFor(kRebuildingInPass) == Common::Any(pass))
        ReaderPublishing::publishText(drive, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_REBUILDING);
}

unsigned short driveNumberBias(Common::shared_ptr<Core::Device> unit) {
    return LayoutLimits::driveNumberOffset(FilterSASControllerFeatures().apply(unit));
}

const char* EraseWord::eraseStatus() const { return kEraseStatuses[state()]; }

// Word 0x3221 has state 1 (queued), pattern index 1 and 0x32, or 50, percent.
const char* EraseWord::erasePattern() const { return kErasePatterns[(m_word >> 5) & 0x7u]; }

Common::string progressText(unsigned long long total, unsigned long long left) {
    // The comparison keeps the unsigned subtraction from wrapping: total 200 with 50 left gives 75
    // percent, with 250 left gives 0.
    const unsigned long long done = left < total ? total - left : 0;
    const double percent = total == 0 ? 0.0 : static_cast<double>(done) * 100.0 / static_cast<double>(total);
    return Conversion::toString(percent);
}

}  // namespace DriveReading
}  // namespace Operations
