/*
 * Finds the enclosure processors that belong to one target, a controller or a single enclosure,
 * and publishes them under it. Both visits reduce their device to command interfaces, a handle and
 * a box index, and discover then picks the source of the candidates: the bus parameters reply
 * inside a storage system, the physical-LUN report elsewhere. Either way a candidate is identified
 * first, and it gets through only when the box index in that reply equals the target's. A complete
 * set of replies gained through the report is kept under the controller's handle, so the next box
 * is served without reading the report again.
 */
#include "storage/discoversep.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/packbmicdetail.h"
#include "commands/reportphysicallunstype2.h"
#include "commands/sensecontrollercommand.h"
#include "commands/sepconfigurationmode.h"
#include "schema/arraycontroller.h"
#include "schema/physicaldrive.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"
#include "storage/box_readings.h"
#include "storage/discovery_models.h"
#include "storage/discovery_support.h"
#include "storage/enclosure_discovery.h"
#include "storage/finders/controller_finders.h"
#include "storage/identify_texts.h"
#include "storage/kept_for_pass.h"
#include "storage/wire_text.h"

namespace Operations {

// An enclosure processor the physical-LUN report names, with its identify reply. Every box of a
// controller looks through the whole report for its own, so one re-enumeration reads it once.
struct SepReading {
    ConcretePassThruDevice::_DEVICE_ADDRESS address;
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> identify;
};

namespace {

using namespace DiscoverySupport;
using namespace IdentifyTexts;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace S = Interface::StorageMod::SEP;

constexpr unsigned int kSepNumberSlots = 16;
// Compared with the number the firmware text starts with: "2.10" counts as 2.1 and is new enough,
// "1.98" is not, and a text without a leading number counts as 0.
constexpr double kModesFromFirmware = 2.0;

// The mode byte is the index here and in kCurrentModes, so the order of the rows carries the
// meaning and must follow the mode numbers.
const char* const kNvramModes[SEP_CONFIGURATION_MODES] = {
    S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_0, S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_1,
    S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_2, S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_3,
    S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_4, S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_5,
    S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_6, S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_7};
const char* const kCurrentModes[SEP_CONFIGURATION_MODES] = {
    S::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_0, S::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_1,
    S::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_2, S::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_3,
    S::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_4, S::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_5,
    S::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_6, S::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_7};

// The array reference ties the table's length to the bound tested here: mode 7 picks the last row,
// mode 8 or 255 gives an empty text instead of reading past the end.
Common::string modeText(const char* const (&table)[SEP_CONFIGURATION_MODES], unsigned char mode) {
    return mode < SEP_CONFIGURATION_MODES ? Common::string(table[mode]) : Common::string();
}

// A product identification without the blanks that pad it to its field.
Common::string unpadded(const Common::string& text) {
    // Only blanks at the end go: "AB C  " becomes "AB C", and a text of nothing but blanks ends at
    // length 0 and comes back empty.
    unsigned int length = text.size();
    while (length > 0 && text.c_str()[length - 1] == ' ') --length;
    return Common::string(text.c_str(), length);
}

// Devices pad the identification with blanks or with NUL bytes; either names the same model.
bool readsModes(const Common::string& product, const Common::string& firmware) {
    bool listed = false;
    for (const char* row : DiscoveryModels::kConfigurationModeProcessors)
        listed = listed || unpadded(product) == unpadded(Common::string(row));
    return listed && std::atof(firmware.c_str()) >= kModesFromFirmware;
}

typedef std::vector<SepReading> SepReadings;
typedef std::shared_ptr<const SepReadings> SepReadingsPtr;

KeptForPass<SepReadings>& keptSepReadings() {
    static auto* kept = new KeptForPass<SepReadings>();
    return *kept;
}

// Keeps the first failure of the walk; later SEPs are still looked at.
void keepFirstFailure(Core::OperationReturn& walk, const Core::OperationReturn& one) {
    if (walk && !one) walk = one;
}

}  // namespace

DiscoverSEP::DiscoverSEP() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverSEP::~DiscoverSEP() {}

Core::OperationReturn DiscoverSEP::visit(Schema::ArrayController& controller) {
    ConcreteSCSIDevice& scsi = controller;
    void* const handle = scsi.handle();
    // kNoEnclosure takes the place of a box index, so the match in publishIdentified leaves the
    // controller just the processors whose identify reply carries that same value.
    return discover(controller, controller, scsi, handle, EnclosureDiscovery::kNoEnclosure);
}

Core::OperationReturn DiscoverSEP::visit(Schema::StorageEnclosure& enclosure) {
    EnclosureDiscovery::BoxInterfaces box;
    if (!EnclosureDiscovery::boxInterfaces(enclosure, box)) return Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    void* const handle = box.scsi->handle();
    return discover(enclosure, *box.bmic, *box.scsi, handle, box.boxIndex);
}

Core::OperationReturn DiscoverSEP::discover(Core::Device& target, ConcreteBMICDevice& bmic, ConcreteSCSIDevice& scsi,
                                            void* const& handle, const unsigned char& boxIndex) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr owner = storageSystemFinder(target.getDevicePtr());
    // The finder may come back with nothing. The null test has to come before the owner is
    // dereferenced, and a target without an owner goes the way of the report.
    if (owner.get() != nullptr && isStorageSystem(*owner)) {
        const BoxReadings::ReadingPtr<_SENSE_BUS_PARAMETERS> bus = BoxReadings::sense<SenseBusParametersTrait>(
            BoxReadings::unitOf(target), bmic, PACK_BMIC_DETAIL(0, 0, 0, boxIndex));
        if (!bus->answered) return result;
        const unsigned int count = bus->reply->bSEPCount;
        // The count is the controller's; no more numbers are read than the reply holds.
        for (unsigned int i = 0; i < count && i < kSepNumberSlots; ++i) {
            const unsigned short number = bus->reply->wSEPDeviceNumbers[i];
            keepFirstFailure(result, publishSepInfo(target, owner, bmic, new Schema::SEP(number), boxIndex));
        }
        return result;
    }
    return publishReportedSeps(target, owner, bmic, scsi, handle, boxIndex);
}

Core::OperationReturn DiscoverSEP::publishReportedSeps(Core::Device& target, DevicePtr owner, ConcreteBMICDevice& bmic,
                                                       ConcreteSCSIDevice& scsi, void* const& handle,
                                                       const unsigned char& boxIndex) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // The pointer is tested and not the size: a kept list with no entries is still a full answer,
    // and the report is not asked for again.
    if (const SepReadingsPtr kept = keptSepReadings().find(handle)) {
        // Another box's processor would be made only to be dropped.
        for (const SepReading& reading : *kept)
            if (reading.identify->bBoxIndex == boxIndex)
                keepFirstFailure(result, publishNew(target, reading, boxIndex));
        return result;
    }
    ReportPhysicalLunsType2 report;
    // A report that fails publishes nothing and returns success; nothing is kept either, so the
    // next box sends the report again.
    if (!report(scsi)) return result;
    const std::shared_ptr<SepReadings> readings = std::make_shared<SepReadings>();
    bool everyOneIdentified = true;
    for (ReportPhysicalLunsType2::EntryList::const_iterator it = report.begin(); it != report.end(); ++it) {
        const _REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY& entry = *it;
        // Byte 3 must have its low six bits clear, while the top two are ignored: 0x40 passes,
        // 0x41 is skipped.
        if (entry.bDeviceType != ReportPhysicalLunsType2::DEVICE_TYPE_ENCLOSURE_PROCESSOR ||
            (entry.bLunAddress[3] & 0x3F) != 0)
            continue;
        SepReading reading;
        reading.address.controller = handle;
        std::memcpy(reading.address.busAddress, entry.bLunAddress, sizeof(reading.address.busAddress));
        // A processor is identified even when it sits in another box, because its box index is
        // known only from this reply.
        const Core::OperationReturn identified = Schema::PhysicalDrive::identifyPhysicalDrive(
            owner, bmic, Schema::bmicIndexOfAddress(reading.address), reading.identify);
        if (!identified) {
            keepFirstFailure(result, identified);
            everyOneIdentified = false;
            continue;
        }
        readings->push_back(reading);
        keepFirstFailure(result, publishNew(target, reading, boxIndex));
    }
    // A list with a gap is not kept. If it were, the next box would take it as complete: the
    // processor that failed would neither be tried again nor show up as a failure in that box's
    // return.
    if (everyOneIdentified) keptSepReadings().keep(handle, readings);
    return result;
}

Core::OperationReturn DiscoverSEP::publishNew(Core::Device& target, const SepReading& reading,
                                              const unsigned char& boxIndex) {
    Schema::SEP* sep = new Schema::SEP(reading.address);
    // The DevicePtr owns the new SEP and the reference merely borrows it; if publishIdentified
    // turns it down, the SEP goes away with the pointer.
    return publishIdentified(target, DevicePtr(sep), *sep, *reading.identify.get(), boxIndex);
}

Core::OperationReturn DiscoverSEP::publishSepInfo(Core::Device& target, DevicePtr owner, ConcreteBMICDevice& bmic,
                                                  Schema::SEP* sep, const unsigned char& boxIndex) {
    // Ownership is taken before anything can return, so a failed identify frees the SEP too.
    const DevicePtr device(sep);
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
    const Core::OperationReturn result =
        Schema::PhysicalDrive::identifyPhysicalDrive(owner, bmic, sep->bmicIndex(), status);
    if (!result) return result;
    return publishIdentified(target, device, *sep, *status.get(), boxIndex);
}

Core::OperationReturn DiscoverSEP::publishIdentified(Core::Device& target, const DevicePtr& device, Schema::SEP& sep,
                                                     const _PHYSICAL_DRIVE_STATUS& identify,
                                                     const unsigned char& boxIndex) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    const unsigned char box = identify.bBoxIndex;
    // A processor of another box is no error: it is dropped and the call reports success.
    if (box != boxIndex) return result;
    const unsigned char physicalBox = identify.bPhysicalBox;
    // The model field holds two texts back to back, the vendor in bytes 0 to 7 and the product in
    // bytes 8 to 23.
    const Common::string product = textOf<16>(identify.sDriveModel + 8);
    const Common::string firmware = wireText(identify.sDriveFirmwareRevision);
    publishText(sep, S::ATTR_NAME_PORT, portOf(identify));
    if (physicalBox != 0xFF && physicalBox != 0)
        publishText(sep, S::ATTR_NAME_BOX, decimal(static_cast<unsigned int>(physicalBox)));
    publishText(sep, S::ATTR_NAME_VENDOR_ID, textOf<8>(identify.sDriveModel));
    publishText(sep, S::ATTR_NAME_PRODUCT_ID, product);
    publishText(sep, S::ATTR_NAME_FIRMWARE_REVISION, firmware);
    publishText(sep, S::ATTR_NAME_WWID, wwidOf(identify));
    // A SEP named by the bus report has no address to send the mode read to.
    const bool addressed = static_cast<ConcretePassThruDevice&>(sep).address().controller != nullptr;
    if (addressed && readsModes(product, firmware)) {
        _SEP_CONFIGURATION_MODE_BUFFER modes;
        std::memset(&modes, 0, sizeof(modes));
        ReadSEPConfigurationMode read(modes);
        // The read has its own status so that a refusal can be told from silence before any of it
        // reaches result.
        Core::OperationReturn modeRead(ATTR_VALUE_STATUS_SUCCESS);
        if (DeviceCommandReturn::executeCommand(read, static_cast<ConcretePassThruDevice&>(sep), modeRead)) {
            // A byte that names no mode publishes none. A saved mode that is none of the eight leaves
            // open whether the mode can be set, as a failed read would: the processor stays selected.
            publishText(sep, S::ATTR_NAME_NVRAM_CONFIGURATION_MODE, modeText(kNvramModes, modes.bStoredMode));
            publishText(sep, S::ATTR_NAME_CURRENT_CONFIGURATION_MODE, modeText(kCurrentModes, modes.bCurrentMode));
            markRead(sep, kSepModesUnread, modes.bStoredMode < SEP_CONFIGURATION_MODES);
        } else if (DeviceCommandReturn::failedWithNamedOutcome(modeRead)) {
            // Refused, or answered at another length: only the modes are not known.
            markRead(sep, kSepModesUnread, false);
        } else {
            // A read that got no answer fails the discovery.
            result = modeRead;
        }
    }
    // Reached after a failed mode read as well: the processor is published with the attributes set
    // so far, and the failure travels in the return.
    publish(target, device);
    return result;
}

Common::shared_ptr<Core::Filter> DiscoverSEP::pFilterImpl() const {
    return makeVerdictFilter(EnclosureDiscovery::controllerOrBoxAvailability);
}

}  // namespace Operations
