// A local controller's NVRAM in its report: the layout its board keeps, found by the board
// identifier, read and laid out member by member.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "diagnostics/controllerreportsections.h"
#include "diagnostics/structuresection.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace ControllerReport {

namespace {

// A board by its identifier with the halves exchanged: the PCI subsystem vendor in the upper
// half, the board number in the lower one.
struct Board {
    uint32_t swappedId;
    NvramLayout layout;
};

// The lookup needs exact identifiers because the layouts do not form unbroken ranges: 0x4A2B1A80
// is Pendrel, 0x4A2B1A81 is Kestrin and 0x4A2B1A82 is Pendrel again. The search stops at the first
// match, so a second entry for the same identifier would never be reached. The order of the
// entries is otherwise free.
constexpr Board kBoards[] = {
    {0x4A2B1A70, NvramLayout::Orvath},
    {0x4A2B1A84, NvramLayout::Ulvane},
    {0x4A2B1A85, NvramLayout::Ulvane},
    {0x4A2B1A86, NvramLayout::Ulvane},
    {0x4A2B1A40, NvramLayout::Kestrin},
    {0x4A2B1A41, NvramLayout::Kestrin},
    {0x4A2B1A44, NvramLayout::Kestrin},
    {0x4A2B1A48, NvramLayout::Kestrin},
    {0x4A2B1A49, NvramLayout::Kestrin},
    {0x4A2B1A4C, NvramLayout::Kestrin},
    {0x4A2B1A50, NvramLayout::Kestrin},
    {0x4A2B1A51, NvramLayout::Kestrin},
    {0x4A2B1A54, NvramLayout::Kestrin},
    {0x4A2B1A58, NvramLayout::Kestrin},
    {0x4A2B1A59, NvramLayout::Kestrin},
    {0x4A2B1A5C, NvramLayout::Kestrin},
    {0x4A2B1A5D, NvramLayout::Kestrin},
    {0x4A2B1A60, NvramLayout::Kestrin},
    {0x4A2B1A64, NvramLayout::Kestrin},
    {0x4A2B1A68, NvramLayout::Kestrin},
    {0x4A2B1A69, NvramLayout::Kestrin},
    {0x4A2B1A6C, NvramLayout::Kestrin},
    {0x4A2B1A74, NvramLayout::Kestrin},
    {0x4A2B1A78, NvramLayout::Kestrin},
    {0x4A2B1A7C, NvramLayout::Kestrin},
    {0x4A2B1A81, NvramLayout::Kestrin},
    {0x4A2B1A7D, NvramLayout::Pendrel},
    {0x4A2B1A80, NvramLayout::Pendrel},
    {0x4A2B1A82, NvramLayout::Pendrel},
    {0x4A2B1A83, NvramLayout::Pendrel},
    {0x4A2B1A88, NvramLayout::Pendrel},
    {0x4A2B1A89, NvramLayout::Pendrel},
    {0x4A2B1A8C, NvramLayout::Pendrel},
    {0x4A2B1A8D, NvramLayout::Pendrel},
    {0x4A2B1A90, NvramLayout::Pendrel},
    {0x4A2B1A94, NvramLayout::Pendrel},
    {0x4A2B1A98, NvramLayout::Pendrel},
    {0x4A2B1A99, NvramLayout::Pendrel},
    // Boards the maker lists that keep no NVRAM this report can read.
    {0x4A2B1A9C, NvramLayout::None},
    {0x5C1E0A10, NvramLayout::None},
    {0x5C1E0A20, NvramLayout::None},
};

// The trait picks the command and the record it returns, while the structure argument is the name
// given to that record in the report. A caller has to keep the two in step, since nothing here
// checks that they belong together.
template <class Trait>
void readNvram(BMICDevice& device, const NodePtr& root, const char* structure) {
    SenseControllerCommand<Trait> sense(0, 0);
    DiagnosticTree::readStructure(sense, device, structure, root);
}

}  // namespace

// Exchanging the halves turns 0x1A704A2B into 0x4A2B1A70, the form the board table is keyed by.
// Applying it twice gives the first value back. The cast to 32 bits makes each shift drop the half
// that the other one keeps.
unsigned int SwapOrderDWord(unsigned int value) {
    return static_cast<unsigned int>((static_cast<uint32_t>(value) >> 16) | (static_cast<uint32_t>(value) << 16));
}

// Expects the identifier already swapped; one in the raw order would miss its entry.
NvramLayout nvramLayoutOf(unsigned int swappedBoardId) {
    const Board* found = std::find_if(std::begin(kBoards), std::end(kBoards),
                                      [&](const Board& board) { return board.swappedId == swappedBoardId; });
    // An unlisted board and a board listed as None give the same answer, so the caller cannot tell
    // them apart.
    return found == std::end(kBoards) ? NvramLayout::None : found->layout;
}

void appendLocalNvram(BMICDevice& device, const NodePtr& root, unsigned int boardId) {
    switch (nvramLayoutOf(SwapOrderDWord(boardId))) {
        case NvramLayout::Orvath:
            readNvram<OrvathLocalNVRAMTrait>(device, root, "ORVATH_LOCAL_NVRAM");
            break;
        case NvramLayout::Ulvane:
            readNvram<UlvaneLocalNVRAMTrait>(device, root, "ULVANE_LOCAL_NVRAM");
            break;
        case NvramLayout::Kestrin:
            readNvram<KestrinLocalNVRAMTrait>(device, root, "KESTRIN_LOCAL_NVRAM");
            break;
        case NvramLayout::Pendrel:
            readNvram<PendrelLocalNVRAMTrait>(device, root, "PENDREL_LOCAL_NVRAM");
            break;
        // No command is sent here and nothing is added to the report, not even an empty node.
        case NvramLayout::None:
            break;
    }
}

}  // namespace ControllerReport
