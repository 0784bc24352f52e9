// One controller structure read into a diagnostic report: the command sent, then its laid-out
// structure node, or in its place the command's error record.
#pragma once

#include "diagnostics/commanderror.h"
#include "diagnostics/diagnostictree.h"
#include "commands/ports/bmicdevice.h"

namespace DiagnosticTree {

// Sends the controller command once (with its own retry rule). On success appends the structure
// node laid out from the command's reply and returns it, for the reader's annotations; on
// failure appends the command's error record and returns an empty pointer.
template <class Command>
NodePtr readStructure(Command& command, BMICDevice& device, const char* structure, const NodePtr& parent,
                      const char* variation = nullptr) {
    if (!command(device)) {
        appendCommandError(command, structure, parent, variation);
        return NodePtr();
    }
    const NodePtr node = appendStructure(parent, structure, variation);
    walkStructure(structure, reinterpret_cast<const unsigned char*>(command.result().get()), command.result().size(),
                  node);
    return node;
}

// The tree device that carries a command interface; empty for an interface of no tree device.
inline Common::shared_ptr<Core::Device> treeDeviceOf(BMICDevice& device) {
    Core::Device* tree = dynamic_cast<Core::Device*>(&device);
    return tree != nullptr ? tree->getDevicePtr() : Common::shared_ptr<Core::Device>();
}

// The bytes a controller command's buffer holds after its reply.
template <class Command>
const unsigned char* replyBytes(const Command& command) {
    return reinterpret_cast<const unsigned char*>(command.result().get());
}

}  // namespace DiagnosticTree
