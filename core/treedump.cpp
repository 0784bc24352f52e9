/*
 * Streams a device tree through VisitorDebugXML into a file named after the module, replacing an
 * earlier dump because append is false.
 */
#include "core/treedump.h"

#include "common/osmodule.h"
#include "core/device.h"
#include "core/visitordebugxml.h"

namespace Core {

void WriteTreeDump(Device& root) {
    const Common::string path = Common::moduleName() + ".xml";
    const bool append = false;
    Common::shared_ptr<Common::OutputStream> file(new Common::OutputStreamToFile(path.c_str(), append));
    VisitorDebugXML visitor(file);
    visitor.visit(root);
}

}  // namespace Core
