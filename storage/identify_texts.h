// Texts that SEP and expander discovery take from a device's identify data.
#pragma once

#include <cstdio>
#include <cstring>

#include "commands/structures/physical_drive_structures.h"
#include "common/ctlstring.h"
#include "schema/storagemodnames.h"
#include "storage/wire_text.h"

namespace IdentifyTexts {

// At most N characters of a field, cut at the first NUL.
template <unsigned int N>
Common::string textOf(const char* field) {
    return Common::string(field, static_cast<unsigned int>(strnlen(field, N)));
}

// The port, "unknown" for "??", nothing for blanks or an empty field.
inline Common::string portOf(const _PHYSICAL_DRIVE_STATUS& status) {
    const Common::string port = wireText(status.sPhysicalPort);
    if (port.empty() || port == "  ") return Common::string();
    if (port == "??") return Interface::StorageMod::SEP::ATTR_VALUE_PORT_UNKNOWN;
    return port;
}

// The first eight bytes of the world-wide id as sixteen upper-case hexadecimal digits.
inline Common::string wwidOf(const _PHYSICAL_DRIVE_STATUS& status) {
    char text[17];
    for (unsigned int i = 0; i < 8; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", static_cast<unsigned char>(status.bWWID[i]));
    return Common::string(text, 16);
}

}  // namespace IdentifyTexts
