// The controller's surface-analysis state in a report: each element of its per-logical-drive and
// per-physical-drive arrays linked to the drive that exists for it, the status bits of each
// logical drive, the current volume, and the extended arrays of large controllers.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "commands/structures/surface_maintenance_structures.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"

namespace Operations {

namespace {

using namespace DiagnosticRows;
namespace DLD = Interface::DiagnosticMod::LogicalDrive;

// Gives a member's place and element count by name at compile time, so the tables below hold no
// offsets of their own.
constexpr MembersOf<_SURFACE_STATUS> kSurface{};

// Fills in the parts that all status rows share, leaving each row to name its bit, its text and
// its severity.
#define KDX_SURFACE_BIT(bit, value, status) \
    { kElementByte, bit, DLD::ATTR_NAME_SURFACE_ANALYSIS_STATUS, {DLD::value, status}, kNone, kAlways }

// These rows serve both the one-byte status arrays of the fixed layout and the two-byte extended
// one. Bit 3 has no row, so this table gives it no text.
constexpr BitRow kStatusBits[] = {
    KDX_SURFACE_BIT(0, ATTR_VALUE_SURFACE_ANALYSIS_STATUS_CONSISTENCY_INITIALIZATION_COMPLETED, kInformational),
    KDX_SURFACE_BIT(1, ATTR_VALUE_SURFACE_ANALYSIS_STATUS_CONSISTENCY_CHECK_FAILED, kCritical),
    KDX_SURFACE_BIT(2, ATTR_VALUE_SURFACE_ANALYSIS_STATUS_WILL_START_ON_FIRST_WRITE, kInformational),
    KDX_SURFACE_BIT(4, ATTR_VALUE_SURFACE_ANALYSIS_STATUS_DEFECTS_DETECTED_ON_PREVIOUS_SCAN, kWarning),
    KDX_SURFACE_BIT(5, ATTR_VALUE_SURFACE_ANALYSIS_STATUS_DEFECTS_DETECTED_ON_CURRENT_SCAN, kWarning),
};
constexpr std::size_t kStatusBitCount = sizeof kStatusBits / sizeof kStatusBits[0];

// Selects the set of drive numbers an array's elements are matched against and, for an extended
// array, also the device maximum that sets its length.
enum class Drives { Logical, Physical };

// One array of the fixed layout: its `count` elements, and the drives they stand for.
struct FixedArray {
    MemberField member;
    // Taken from the structure's own declaration by fixedArray, and must not be zero because
    // elementWidth divides by it.
    unsigned int count;
    Drives drives;
    Association association;
    bool statusBits;

    // The member's width covers the whole array, so a 128-byte member of 32 elements gives 4 bytes
    // each.
    constexpr unsigned int elementWidth() const { return member.field.width / count; }
};

// Looks the same name up twice, once for the place and once for the element count, so the two
// cannot disagree.
constexpr FixedArray fixedArray(const char* name, Drives drives, Association association, bool statusBits) {
    return {kSurface(name), kSurface.elementsOf(name), drives, association, statusBits};
}

// Just two of these arrays are indexed by physical drive, the small and the big current block, and
// they differ in their association. Only the two surface-analysis status arrays have their bits
// interpreted.
constexpr FixedArray kFixedArrays[] = {
    fixedArray("pdwCurrentBlock", Drives::Physical, Association::DeviceSmall, false),
    fixedArray("pbSurfaceAnalysisStatus", Drives::Logical, Association::LogicalDrive, true),
    fixedArray("pdwInconsistentBlock", Drives::Logical, Association::LogicalDrive, false),
    fixedArray("pdwSurfaceAnalysisPassTime", Drives::Logical, Association::LogicalDrive, false),
    fixedArray("pdwSurfaceAnalysisPassCount", Drives::Logical, Association::LogicalDrive, false),
    fixedArray("pwControllerResets", Drives::Logical, Association::LogicalDrive, false),
    fixedArray("pdwBlocksReassigned", Drives::Logical, Association::LogicalDrive, false),
    fixedArray("pdwBigCurrentBlock", Drives::Physical, Association::DeviceBig, false),
    fixedArray("pbBigSurfaceAnalysisStatus", Drives::Logical, Association::LogicalDrive, true),
    fixedArray("pdwBigInconsistentBlock", Drives::Logical, Association::LogicalDrive, false),
};

// One extended array: its member, where its place is kept, and the drives it covers.
struct ExtendedArray {
    // Describes an array whose position is not fixed: it names the field of the structure that
    // holds the array's offset, next to the element's type and width.
    ExtendedMember member;
    Drives drives;
    Association association;
    bool statusBits;
};

// The offset member is written as a bare name and turned into a string for the lookup. The width
// is in bytes and has to agree with the type text: 2 for WORD, 4 for DWORD, 8 for QWORD.
#define KDX_EXTENDED(name, type, offsetMember, width, drives, association, bits) \
    { {name, type, kSurface(#offsetMember).field, width}, drives, association, bits }

constexpr ExtendedArray kExtendedArrays[] = {
    KDX_EXTENDED("wExtendedSurfaceAnalysisStatus", "WORD []", dwOffsetToExtendedSurfaceAnalysisStatus, 2,
                 Drives::Logical, Association::LogicalDrive, true),
    KDX_EXTENDED("dwExtendedSurfaceAnalysisPassTime", "DWORD []", dwOffsetToExtendedSurfaceAnalysisPassTime, 4,
                 Drives::Logical, Association::LogicalDrive, false),
    KDX_EXTENDED("dwExtendedSurfaceAnalysisPassCount", "DWORD []", dwOffsetToExtendedSurfaceAnalysisPassCount, 4,
                 Drives::Logical, Association::LogicalDrive, false),
    KDX_EXTENDED("wExtendedControllerResets", "WORD []", dwOffsetToExtendedControllerResets, 2, Drives::Logical,
                 Association::LogicalDrive, false),
    KDX_EXTENDED("dwExtendedBlocksReassigned", "DWORD []", dwOffsetToExtendedBlocksReassigned, 4, Drives::Logical,
                 Association::LogicalDrive, false),
    KDX_EXTENDED("qwExtendedInconsistentBlock", "QWORD []", dwOffsetToExtendedInconsistentBlock, 8, Drives::Logical,
                 Association::LogicalDrive, false),
    KDX_EXTENDED("qwExtendedCurrentBlock", "QWORD []", dwOffsetToExtendedCurrentBlock, 8, Drives::Physical,
                 Association::DeviceBig, false),
};

// A single value rather than an array, so it is linked to its logical drive by one association
// instead of index rows.
constexpr MemberAssociation kCurrentVolume = {kSurface("wCurrentVolume"), Condition::Always, 0,
                                              Association::LogicalDrive};

// Brings fixed and extended arrays to the same row form, so applyIndex handles both. Without
// status bits the row carries a null table together with a count of zero.
IndexRow indexRow(const char* member, unsigned int width, Association association, bool statusBits) {
    return IndexRow{member,
                    width,
                    Selection::All,
                    association,
                    statusBits ? kStatusBits : nullptr,
                    statusBits ? kStatusBitCount : 0};
}

}  // namespace

// Reads the structure once, then annotates it in three passes: the fixed arrays, the current
// volume and the extended arrays. Both array passes match their elements against the same two sets
// of drive numbers.
void ReadDeviceDiagnosticInfo::GetSenseSurfaceStatus(BMICDevice& device, NodePtr parent) {
    const Common::shared_ptr<Core::Device> self = DiagnosticTree::treeDeviceOf(device);
    const Common::shared_ptr<Core::Device> scope = ControllerFeatures::storageScopeOf(self);
    const std::set<unsigned short> logical = ControllerFeatures::logicalDriveNumbers(self);
    const std::set<unsigned short> physical = ControllerFeatures::physicalDriveNumbers(self);
    SenseControllerCommand<SenseSurfaceStatusTrait> sense(0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, device, "SURFACE_STATUS", parent);
    // The error record is already under parent at this point, and without a reply there is nothing
    // to annotate.
    if (structure.get() == nullptr) return;
    // Section is given a bare pointer into the reply that sense holds, so sense has to stay in
    // scope while section is used.
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()), scope);
    for (const FixedArray& array : kFixedArrays)
        section.applyIndex(indexRow(array.member.member, array.elementWidth(), array.association, array.statusBits),
                           array.member.field.offset, array.count, 0,
                           array.drives == Drives::Logical ? &logical : &physical);
    // The current volume is linked only where the extended drive maps exist; elsewhere the member
    // keeps its plain value.
    if (ControllerFeatures::hasExtendedDriveMaps(scope)) section.apply(kCurrentVolume);
    for (const ExtendedArray& array : kExtendedArrays) {
        // The length of an extended array comes from the device's maximum, not from the number of
        // drives present.
        const unsigned int drives =
            array.drives == Drives::Logical ? device.maxLogicalUnits() : device.maxPhysicalUnits();
        const unsigned int legacy =
            array.drives == Drives::Logical ? LayoutLimits::FIXED_LOGICAL_DRIVES : LayoutLimits::FIXED_PHYSICAL_DRIVES;
        // A maximum that fits the fixed arrays, equality included, needs no extended one. Logical
        // and physical limits are judged separately, so a controller may get the logical arrays
        // without the physical one, or the reverse. With a maximum of 1024 and 8-byte elements,
        // the part requested below is 8192 bytes long.
        if (drives <= legacy) continue;
        // An array that would reach past the reply is shown empty and gets no rows.
        const ExtendedPart part = section.appendExtended(array.member, drives * array.member.elementWidth);
        // The rows start at the offset found for this part, unlike the fixed arrays, whose offsets
        // come from the structure's declaration.
        if (part.present())
            section.applyIndex(
                indexRow(array.member.name, array.member.elementWidth, array.association, array.statusBits),
                part.offset, drives, 0, array.drives == Drives::Logical ? &logical : &physical);
    }
}

}  // namespace Operations
