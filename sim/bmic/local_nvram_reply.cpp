// A local controller's NVRAM (0x43) in the layout its board keeps: the board identifier as the
// controller reports it, the configuration signature and, where the layout has one, its PCI slot.
// A board of no known layout refuses the command.
#include "sim/bmic/bmic_replies.h"
#include "sim/bmic/board_identity.h"

#include "commands/structures/cache_nvram_event_structures.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Sim {

namespace {

enum class NvramLayout { Orvath, Ulvane, Kestrin, Pendrel };

// The boards the topologies may name, by their PCI subsystem id.
struct BoardLayout {
    uint32_t subsystemId;
    NvramLayout layout;
};
constexpr BoardLayout kBoardLayouts[] = {
    {0x4A2B1A70, NvramLayout::Orvath},  {0x4A2B1A84, NvramLayout::Ulvane},  {0x4A2B1A7C, NvramLayout::Kestrin},
    {0x4A2B1A81, NvramLayout::Kestrin}, {0x4A2B1A7D, NvramLayout::Pendrel},
};

template <class Nvram>
void assignRecord(std::vector<uint8_t>& reply, const Nvram& record) {
    reply.assign(sizeof(Nvram), 0);
    std::memcpy(reply.data(), &record, sizeof(Nvram));
}

// The layouts after the first share where they keep the board, signature and slot.
template <class Nvram>
void answerWithSlot(const ControllerRow& c, std::vector<uint8_t>& reply) {
    Nvram record{};
    record.dwBoardID = reportedBoardId(c);
    record.dwGlobalConfigurationSignature = kConfigurationSignature;
    record.bPCISlot = static_cast<uint8_t>(c.location.slot);
    assignRecord(reply, record);
}

}  // namespace

ControlOutcome readLocalNvram(Database&, const ControllerRow& c, const BmicCommand&, std::vector<uint8_t>& reply) {
    if (c.remote()) return invalidOpcode();
    const BoardLayout* found = std::find_if(std::begin(kBoardLayouts), std::end(kBoardLayouts),
                                            [&](const BoardLayout& b) { return b.subsystemId == c.modelCode; });
    if (found == std::end(kBoardLayouts)) return invalidOpcode();
    switch (found->layout) {
        case NvramLayout::Orvath: {
            _ORVATH_LOCAL_NVRAM record{};
            record.dwGlobalConfigurationSignature = kConfigurationSignature;
            assignRecord(reply, record);
            break;
        }
        case NvramLayout::Ulvane: {
            _ULVANE_LOCAL_NVRAM record{};
            record.dwBoardID = reportedBoardId(c);
            record.dwGlobalConfigurationSignature = kConfigurationSignature;
            assignRecord(reply, record);
            break;
        }
        case NvramLayout::Kestrin:
            answerWithSlot<_KESTRIN_LOCAL_NVRAM>(c, reply);
            break;
        case NvramLayout::Pendrel:
            answerWithSlot<_PENDREL_LOCAL_NVRAM>(c, reply);
            break;
    }
    return {};
}

}  // namespace Sim
