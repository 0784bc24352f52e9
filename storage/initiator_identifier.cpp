/*
 * Converts host initiator ids between their text and the fixed-width field a controller stores.
 * formOf picks the form for a storage system, put and name write an id in that form, and of reads
 * an entry back by the type stored in it, so reading needs no form.
 */
#include "storage/initiator_identifier.h"

#include <cstdio>
#include <cstring>

#include "commands/ssp2accesslist.h"
#include "common/conversion.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "operations/filters/controller_feature_filters.h"
#include "schema/storagemodnames.h"

namespace InitiatorIdentifier {

namespace {

namespace AC = Interface::StorageMod::ArrayController;

// The first two values go into an entry's identifier type, the last two into its protocol
// identifier.
constexpr uint8_t kTransportIdentifier = 1;
constexpr uint8_t kAccessIdentifier = 0;
constexpr uint8_t kFibreProtocol = 0;
constexpr uint8_t kSasProtocol = 6;

}  // namespace

Form formOf(const Common::shared_ptr<Core::Device>& storageSystem) {
    if (storageSystem.get() == nullptr) return ACCESS_TEXT;
    Core::DeviceFinder finder(storageSystem);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    const Common::shared_ptr<Core::Device> controller = finder.find(Core::DeviceFinder::DOWN);
    // The Fibre bus type is tested before the SAS features, so it decides the form even where the
    // SAS filter would also accept the box.
    if (controller.get() != nullptr && controller->hasAttribute(AC::ATTR_NAME_BUS_TYPE) &&
        controller->getValueFor(AC::ATTR_NAME_BUS_TYPE) == AC::ATTR_VALUE_BUS_TYPE_FIBRE)
        return FIBRE_TRANSPORT;
    if (FilterSASControllerFeatures().apply(storageSystem)) return SAS_TRANSPORT;
    return ACCESS_TEXT;
}

Common::string transportText(const unsigned char* bytes) {
    char text[2 * TRANSPORT_BYTES + 1];
    // Each call writes two digits and a terminator that the next pair overwrites; the last
    // terminator needs the extra byte of the buffer. Bytes 0x50 and 0x0A give "500A".
    for (unsigned int i = 0; i < TRANSPORT_BYTES; ++i) std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
    return Common::string(text, 2 * TRANSPORT_BYTES);
}

Common::string accessText(const unsigned char* bytes) {
    const char* text = reinterpret_cast<const char*>(bytes);
    // An id of 16 characters fills the field without a terminator, so the search for one must be
    // bounded.
    return Common::string(text, static_cast<unsigned int>(strnlen(text, FIELD_WIDTH)));
}

void put(const Common::string& id, Form form, unsigned char* field) {
    std::memset(field, 0, FIELD_WIDTH);
    if (isTransport(form)) {
        Conversion::stringToArray(id, field, TRANSPORT_BYTES);
        return;
    }
    // An id of 20 characters is cut to 16, while one of 5 leaves 11 zero bytes behind it.
    const unsigned int length = id.size() < FIELD_WIDTH ? static_cast<unsigned int>(id.size()) : FIELD_WIDTH;
    std::memcpy(field, id.c_str(), length);
}

void name(SSP2_ACLENTRY& entry, const Common::string& id, Form form) {
    entry.bIdentifierType = isTransport(form) ? kTransportIdentifier : kAccessIdentifier;
    // Access text carries the same protocol value as Fibre, so only the identifier type tells
    // those two apart.
    entry.bProtocolIdentifier = form == SAS_TRANSPORT ? kSasProtocol : kFibreProtocol;
    put(id, form, entry.initiatorID);
}

Common::string of(const SSP2_ACLENTRY& entry) {
    return entry.bIdentifierType == kTransportIdentifier ? transportText(entry.initiatorID)
                                                         : accessText(entry.initiatorID);
}

}  // namespace InitiatorIdentifier
