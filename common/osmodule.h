// The name of the running module.
#pragma once

#include "common/ctlstring.h"

namespace Common {

// Name of the running module, whatever the program file is called.
Common::string moduleName();

}  // namespace Common
