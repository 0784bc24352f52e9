#include "common/osmodule.h"

namespace Common {

// Gives the module a fixed name, built anew on each call.
Common::string moduleName() { return Common::string("application.exe"); }

}  // namespace Common
