#ifndef KDX_CORE_TREEDUMP_H
#define KDX_CORE_TREEDUMP_H

namespace Core {

class Device;

// Rewrites the module's dump file with the tree below root.
void WriteTreeDump(Device& root);

}  // namespace Core

#endif
