/*
 * Answers an identify request for one device number by filling a single zeroed status record. The
 * number is tried as a disk, an enclosure's SEP, an expander and a tape drive in turn, and the
 * first match picks the routine that fills the record. Those routines share small helpers for
 * address, location, name and phy links, each writing its own group of fields, so a field nobody
 * sets is reported as zero. The filled structure reaches the reply bytes only when the record is
 * finished at the end.
 */
#include "sim/bmic/bmic_replies.h"
#include "sim/base/configuration_area.h"
#include "sim/bmic/drive_erase.h"
#include "sim/state/enclosure_rows.h"
#include "sim/state/enclosure_state.h"
#include "sim/scsi/inquiry_pages.h"
#include "sim/bmic/reply_record.h"
#include "sim/base/wire_text.h"

#include "commands/structures/physical_drive_structures.h"

namespace Sim {

namespace {

constexpr uint16_t kBlockSize = 512;
constexpr uint8_t kParallelDrivesPerBus = 16;
constexpr uint8_t kDeviceWorks = 0x01;
constexpr uint8_t kParallelUltra320Wide = 0xCC;  // bits 2, 3, 6, 7 of the device flags
constexpr uint8_t kParallelUltra320More = 0x09;  // bits 0 and 3 of the further flags
constexpr uint8_t kDataDrive = 0x20;
constexpr uint8_t kSpareDrive = 0x40;
constexpr uint8_t kPredictiveFailure = 0x07;  // bits 0 and 2, with bit 1
constexpr uint8_t kNcqCapable = 0x40;
constexpr uint8_t kNcqEnabled = 0x80;
constexpr uint16_t kEraseStateKept = 0x0010;
constexpr uint8_t kTypeParallel = 0, kTypeSata = 1, kTypeSas = 2, kTypeExpander = 5, kTypeSep = 6, kTypeController = 7,
                  kNothingAttached = 0xFF;
constexpr uint16_t kControllerDevice = 0xFFFF;  // a controller has no device number of its own

// Anything but the exact strings "SAS" and "SATA", an empty one included, counts as parallel, and
// a parallel drive gets no phy entries in fillPhys.
uint8_t interfaceCode(const std::string& interface) {
    if (interface == "SAS") return kTypeSas;
    if (interface == "SATA") return kTypeSata;
    return kTypeParallel;
}

// The copy runs for the length of the name, so worldWideName must not give more bytes than bWWID
// holds.
void fillWwid(_PHYSICAL_DRIVE_STATUS& s, const std::string& identity) {
    const std::vector<uint8_t> name = worldWideName(identity);
    std::copy(name.begin(), name.end(), s.bWWID);
}

// Bus and target on a parallel controller, the number itself as the target on a SAS one.
void fillAddress(_PHYSICAL_DRIVE_STATUS& s, const ControllerRow& c, int64_t number) {
    // Drive number 35 becomes bus 2, target 3 on a parallel controller (35 / 16 and 35 % 16), but
    // bus 0, target 35 on a SAS one.
    s.bSCSIBus = c.sas ? 0 : static_cast<uint8_t>(number / kParallelDrivesPerBus);
    s.bSCSIID = static_cast<uint8_t>(c.sas ? number : number % kParallelDrivesPerBus);
}

void fillLocation(_PHYSICAL_DRIVE_STATUS& s, const std::string& port, int64_t box, int64_t bay) {
    copyText(s.sPhysicalPort, sizeof(s.sPhysicalPort), port);
    s.bPhysicalBox = static_cast<uint8_t>(box);
    s.bPhysicalBay = static_cast<uint8_t>(bay);
}

// A box without an enclosure row, or with one that is not reported, gets the index of the
// controller's own bus.
uint8_t boxIndexOf(Database& db, const ControllerRow& c, int64_t box) {
    auto enclosure = enclosureOfBox(db, c.configOwner, box);
    return enclosure && enclosure->reported ? enclosure->boxIndex : kControllerBusBoxIndex;
}

// What a drive's phy leads to: the expander of the box it reaches, else the controller.
void attach(Database& db, const ControllerRow& c, _PHYSICAL_DRIVE_STATUS& s, size_t phy, int64_t box, uint8_t rate) {
    // A negative expander number means the enclosure has none, and the phy then leads straight to
    // the controller.
    auto enclosure = enclosureOfBox(db, c.configOwner, box);
    const bool expander = enclosure && enclosure->expanderNumber >= 0;
    s.bPHYConnectedDeviceType[phy] = expander ? kTypeExpander : kTypeController;
    s.wPHYToAttachedDeviceIndex[phy] = expander ? static_cast<uint16_t>(enclosure->expanderNumber) : kControllerDevice;
    s.bNegotiatedLinkRate[phy] = rate;
}

void fillPaths(_PHYSICAL_DRIVE_STATUS& s, const PhysicalDriveRow& d) {
    // The structure names its eight path fields one by one instead of holding arrays; these tables
    // let the loop reach them by path index.
    char* ports[8] = {s.sMultiPathPort1, s.sMultiPathPort2, s.sMultiPathPort3, s.sMultiPathPort4,
                      s.sMultiPathPort5, s.sMultiPathPort6, s.sMultiPathPort7, s.sMultiPathPort8};
    uint8_t* boxes[8] = {&s.bMultiPathBox1, &s.bMultiPathBox2, &s.bMultiPathBox3, &s.bMultiPathBox4,
                         &s.bMultiPathBox5, &s.bMultiPathBox6, &s.bMultiPathBox7, &s.bMultiPathBox8};
    // Path i owns bit i in both one-byte maps, hence the limit of eight. Three paths with the
    // second one failed give a present map of 0x07 and a failure map of 0x02: a failed path still
    // counts as present.
    for (size_t i = 0; i < d.paths.size() && i < 8; ++i) {
        s.bRedundantPathPresentMap |= static_cast<uint8_t>(1u << i);
        if (d.paths[i].failed) s.bRedundantPathFailureMap |= static_cast<uint8_t>(1u << i);
        // The size is spelled out because sizeof on a table entry would give the size of a
        // pointer, not of the field.
        copyText(ports[i], 2, d.paths[i].port);
        *boxes[i] = d.paths[i].box;
    }
    if (!d.paths.empty()) s.bActivePathNumber = d.activePath;
}

// Phy i stands for path i, the same numbering fillPaths uses, so the two can be read side by side.
void fillPhys(Database& db, const ControllerRow& c, _PHYSICAL_DRIVE_STATUS& s, const PhysicalDriveRow& d) {
    const uint8_t type = interfaceCode(d.interface);
    if (type == kTypeParallel) return;
    // A SATA drive has one phy whatever paths its row lists; it and a drive without paths are
    // attached through the drive's own box rather than a path's box.
    if (d.paths.empty() || type == kTypeSata) {
        s.wPHYCount = 1;
        attach(db, c, s, 0, d.box, d.linkRate);
        s.bPHYToDriveBayNumber[0] = static_cast<uint8_t>(d.bay);
        return;
    }
    s.wPHYCount = static_cast<uint16_t>(d.paths.size());
    for (size_t i = 0; i < d.paths.size(); ++i) {
        s.bPHYToDriveBayNumber[i] = static_cast<uint8_t>(d.bay);
        if (d.paths[i].failed) {
            // The phy stays in the count so that later ones keep their index; its device number
            // and link rate remain zero.
            s.bPHYConnectedDeviceType[i] = kNothingAttached;
            continue;
        }
        attach(db, c, s, i, d.paths[i].box, d.linkRate);
    }
}

void identifyDisk(Database& db, const ControllerRow& c, const PhysicalDriveRow& d, _PHYSICAL_DRIVE_STATUS& s) {
    fillAddress(s, c, d.number);
    s.wBlockSize = kBlockSize;
    // The 32-bit count stops at its maximum instead of wrapping: a drive of 5,000,000,000 blocks
    // shows 0xFFFFFFFF here and its true size in the 64-bit field below.
    s.dwTotalBlocks = d.blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(d.blocks);
    s.qwBIGTotalBlockCount = d.blocks;
    // The configuration area where the controller keeps its copy of the array.
    s.dwReservedBlocks = kConfigurationAreaBlocks;
    s.qwRISStartingLBA = configurationAreaStart(d.blocks);
    s.dwRISSize = kConfigurationAreaBlocks;
    copyText(s.sDriveModel, sizeof(s.sDriveModel), d.model);
    copyText(s.sDriveSerialNumber, sizeof(s.sDriveSerialNumber), d.serial);
    copyText(s.sDriveFirmwareRevision, sizeof(s.sDriveFirmwareRevision), d.firmware);
    s.bTessalDriveStamped = d.stamped ? 1 : 0;
    const uint8_t type = interfaceCode(d.interface);
    s.bDeviceType = type;
    // A working parallel drive reports 0xCD (0xCC with 0x01), a working SAS or SATA drive just
    // 0x01.
    s.bDeviceFlags =
        static_cast<uint8_t>((d.works() ? kDeviceWorks : 0) | (type == kTypeParallel ? kParallelUltra320Wide : 0));
    if (type == kTypeParallel) s.bYetMoreDeviceFlags = kParallelUltra320More;
    // Role and failure prediction share one byte without overlapping, so a data drive expected to
    // fail reports 0x27.
    if (d.role == "data") s.bMoreDeviceFlags |= kDataDrive;
    if (d.role == "spare") s.bMoreDeviceFlags |= kSpareDrive;
    if (d.status == "predictive") s.bMoreDeviceFlags |= kPredictiveFailure;
    // The row's value has three cases: 0 leaves the byte zero, 1 gives 0x40 (capable), and above 1
    // gives 0xC0 (capable and enabled).
    if (d.ncq) s.bEvenMoreDeviceFlags = static_cast<uint8_t>(kNcqCapable | (d.ncq > 1 ? kNcqEnabled : 0));
    fillLocation(s, d.port, d.box, d.bay);
    s.dwRPM = d.rpm;
    fillWwid(s, d.serial);
    s.bBoxIndex = boxIndexOf(db, c, d.box);
    s.bGBXSupport = d.gbxUnsupported ? 1 : 0;
    if (d.eraseWord) s.wExtraDeviceFlags = kEraseStateKept;
    fillPhys(db, c, s, d);
    fillPaths(s, d);
}

// One enclosure row describes two devices; `sep` chooses which of them is reported, with its own
// number, type and texts. Neither sits in a bay, so the bay is 0.
void identifyProcessor(Database& db, const ControllerRow& c, const EnclosureRow& e, bool sep,
                       _PHYSICAL_DRIVE_STATUS& s) {
    const int64_t number = sep ? e.sepNumber : e.expanderNumber;
    fillAddress(s, c, number);
    s.bDeviceFlags = kDeviceWorks;
    s.bDeviceType = sep ? kTypeSep : kTypeExpander;
    fillLocation(s, e.port, e.box, 0);
    s.bBoxIndex = e.reported ? e.boxIndex : kControllerBusBoxIndex;
    // Both devices share the enclosure's serial number; the suffix gives each its own identity to
    // derive the name from.
    fillWwid(s, e.serial + (sep ? ":sep" : ":expander"));
    if (sep) {
        copyText(s.sDriveModel, sizeof(s.sDriveModel), "QV      " + e.sepProduct);
        copyText(s.sDriveSerialNumber, sizeof(s.sDriveSerialNumber), e.serial);
        auto state = enclosureState(db, e.id);
        copyText(s.sDriveFirmwareRevision, sizeof(s.sDriveFirmwareRevision), state ? state->firmware : "");
        // A SEP ends here with a phy count of zero; the phy table below belongs to the expander.
        return;
    }
    // An expander reports its product where a drive has its serial number.
    copyText(s.sDriveModel, sizeof(s.sDriveModel), "QV      KDX EXPANDER");
    copyText(s.sDriveSerialNumber, sizeof(s.sDriveSerialNumber), "KDX EXPANDER");
    copyText(s.sDriveFirmwareRevision, sizeof(s.sDriveFirmwareRevision), e.revision);
    uint16_t phy = 0;
    // Phys are handed out in the order the drives are listed, not by bay: if the box holds drives
    // only in bays 3 and 7, listed in that order, they take phys 0 and 1. At 256 entries the
    // remaining drives are left out.
    for (const DrivePlace& d : drivePlaces(db, c.configOwner)) {
        if (d.box != e.box || phy == 256) continue;
        s.bPHYConnectedDeviceType[phy] = interfaceCode(d.interface);
        s.wPHYToAttachedDeviceIndex[phy] = static_cast<uint16_t>(d.number);
        s.bNegotiatedLinkRate[phy] = d.linkRate;
        s.bPHYToDriveBayNumber[phy] = static_cast<uint8_t>(d.bay);
        ++phy;
    }
    s.wPHYCount = phy;
}

// The type follows the controller, not the tape's own row, and block counts, phys and paths stay
// zero.
void identifyTape(Database& db, const ControllerRow& c, const TapeDriveRow& t, _PHYSICAL_DRIVE_STATUS& s) {
    fillAddress(s, c, t.number);
    s.bDeviceFlags = kDeviceWorks;
    s.bDeviceType = c.sas ? kTypeSas : kTypeParallel;
    copyText(s.sDriveModel, sizeof(s.sDriveModel), t.model);
    copyText(s.sDriveSerialNumber, sizeof(s.sDriveSerialNumber), t.serial);
    copyText(s.sDriveFirmwareRevision, sizeof(s.sDriveFirmwareRevision), "1.00");
    fillLocation(s, t.port, t.box, t.bay);
    s.bBoxIndex = boxIndexOf(db, c, t.box);
    fillWwid(s, t.serial);
}

}  // namespace

ControlOutcome identifyPhysicalDrive(Database& db, const ControllerRow& c, const BmicCommand& command,
                                     std::vector<uint8_t>& bytes) {
    auto number = addressedDevice(c, command, true);
    if (!number) return invalidField();
    // Creating the record already resizes and zeroes `bytes`, so a number that matches no device
    // returns the error with a zeroed structure in them.
    ReplyRecord<_PHYSICAL_DRIVE_STATUS> reply(bytes);
    auto& s = reply.head();
    if (auto drive = physicalDriveByNumber(db, c.configOwner, *number)) {
        // Has to come before identifyDisk, which reads the erase state from the row as this step
        // leaves it.
        advancePhysicalDriveErase(db, *drive);
        identifyDisk(db, c, *drive, s);
    } else if (auto sep = enclosureOfSep(db, c.configOwner, *number)) {
        identifyProcessor(db, c, *sep, true, s);
    } else if (auto expander = enclosureOfExpander(db, c.configOwner, *number)) {
        identifyProcessor(db, c, *expander, false, s);
    } else if (auto tape = tapeDriveByNumber(db, c.configOwner, *number)) {
        identifyTape(db, c, *tape, s);
    } else {
        return invalidField();
    }
    reply.finish();
    return {};
}

}  // namespace Sim
