// The sections of an array controller's diagnostic report beside the controller-state readers:
// the identify-controller interpretation, the expansion abilities, the logged-in initiators and
// the local NVRAM of the controller's board.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "common/ctlstring.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnostictree.h"

#include <set>

namespace ControllerReport {

using DiagnosticTree::NodePtr;

// What the identify-controller data hands to the later sections of the same report.
struct IdentifyFacts {
    unsigned int boardId = 0;
    bool sasSupported = false;
};

// Annotates the laid-out identify-controller structure from its reply (`length` bytes): drive
// maps, cable and controller flags, expand code, redundancy, and on controllers above 128
// physical drives the extended maps. Returns the board identifier and the SAS-support flag.
IdentifyFacts interpretIdentifyController(const NodePtr& structure, const unsigned char* reply, unsigned int length,
                                          BMICDevice& device, ControllerFeatures::DevicePtr controller);

// The expansion abilities and each existing logical drive's transformation status.
void appendExpansionAbility(BMICDevice& device, const NodePtr& root, const std::set<unsigned short>& logicalDrives);

// The initiators logged in to the controller; their identifiers in hexadecimal when the
// controller supports SAS or its bus is fibre, as text otherwise.
void appendLoggedInDevices(BMICDevice& device, const NodePtr& root, const Common::string& busType, bool sas);

// The two 16-bit halves of the value exchanged.
unsigned int SwapOrderDWord(unsigned int value);

enum class NvramLayout { None, Orvath, Ulvane, Kestrin, Pendrel };
// The NVRAM layout of a board, by its identifier with the halves exchanged.
NvramLayout nvramLayoutOf(unsigned int swappedBoardId);
// The local NVRAM structure of the controller's board; nothing for a board of no known layout.
void appendLocalNvram(BMICDevice& device, const NodePtr& root, unsigned int boardId);

}  // namespace ControllerReport
