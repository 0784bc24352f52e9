// Helpers of the catalogue's display values: the controller a device belongs to, a number
// shown from 1, and a number shown as a percentage.
#pragma once

#include "common/ctlstring.h"

namespace Core {
class Device;
}
namespace Common {
template <class T>
class shared_ptr;
}

// The nearest device at or above device that names a controller model or a box; for a named
// box, the first array controller below it. Empty when there is none.
Common::shared_ptr<Core::Device> controller(Common::shared_ptr<Core::Device> device);
// The unsigned 32-bit number of text plus one, wrapping.
Common::string increment(const Common::string& text);
// The number of text (single precision) with that many decimals, then "%".
Common::string toPercent(const Common::string& text, int decimals);
