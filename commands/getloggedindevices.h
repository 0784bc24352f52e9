// Reads the controller's list of logged-in host initiators in two transfers: the two header
// counts first, then the whole list sized from the initiator count. The buffer stays in the
// controller's byte order (its counts are big-endian).
#pragma once

#include "commands/bmiccommand.h"
#include "commands/structures/initiator_connection_structures.h"
#include "common/ctlcopyptr.h"
#include "commands/ports/bmicdevice.h"

#include <cstddef>
#include <cstdint>

class GetLoggedInDevices : public BmicCommand {
public:
    static constexpr uint8_t OPCODE = 0xD8;
    static constexpr uint32_t HEADER_LENGTH = offsetof(_LOGGED_IN_DEVICES_BUFFER, initiatorID);
    static constexpr uint32_t ENTRY_LENGTH = 16;

    // Only the low eight bits of the selector are sent.
    GetLoggedInDevices(const unsigned int& selector, unsigned int unused);
    ~GetLoggedInDevices() override;

    // After a run, exactly the header and the reported number of entries.
    const Common::copy_ptr<_LOGGED_IN_DEVICES_BUFFER>& result() const;

protected:
    // False without the list transfer when the header transfer fails or when the list the header
    // announces does not fit a 32-bit length or cannot be allocated; false too when the list does
    // not arrive whole or counts other initiators than the header.
    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override;

private:
    uint32_t m_dwDetail;
    Common::copy_ptr<_LOGGED_IN_DEVICES_BUFFER> m_buffer;
};
