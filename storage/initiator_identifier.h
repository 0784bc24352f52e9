// How a storage system names its host initiators, in access-list entries and in the controller's
// connection-name table: a Fibre Channel or SAS box by the port's 8 raw bytes, written as 16
// upper-case hexadecimal digits; any other box by up to 16 characters of text.
#pragma once

#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "core/device.h"

struct SSP2_ACLENTRY;

namespace InitiatorIdentifier {

const unsigned int FIELD_WIDTH = 16;
const unsigned int TRANSPORT_BYTES = 8;

enum Form { ACCESS_TEXT, FIBRE_TRANSPORT, SAS_TRANSPORT };

// The form the storage system's first array controller uses: by its bus type, then by the SAS
// feature set of the box.
Form formOf(const Common::shared_ptr<Core::Device>& storageSystem);
inline bool isTransport(Form form) { return form != ACCESS_TEXT; }

// The 16 upper-case hexadecimal digits of a transport identifier's first 8 bytes.
Common::string transportText(const unsigned char* bytes);
// The text of an access identifier: up to its first zero byte, at most 16 characters.
Common::string accessText(const unsigned char* bytes);

// Writes the id into a zeroed 16-byte field: 8 raw bytes from its digit pairs (the rest zero) for
// a transport form, otherwise its first 16 characters.
void put(const Common::string& id, Form form, unsigned char* field);

// An access-list entry that names the initiator in the box's form.
void name(SSP2_ACLENTRY& entry, const Common::string& id, Form form);
// The id an entry names, rendered by the entry's own identifier type.
Common::string of(const SSP2_ACLENTRY& entry);

}  // namespace InitiatorIdentifier
