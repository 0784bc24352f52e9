// Writing the device tree to the module's dump file.
#pragma once

namespace Core {

class Device;

// Rewrites the module's dump file with the tree below root.
void WriteTreeDump(Device& root);

}  // namespace Core
