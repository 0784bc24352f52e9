// The availability both the stop and the re-enable of an erase share: a local drive of a unit
// in good order without staged changes, whose erase status a later step judges, and whose
// controller keeps an erase word for it.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/filter.h"

namespace Operations {
namespace EraseState {

// `completed` is the reason a completed erase gives, `notCompleted` the reason every other
// erase status gives; null lets that state pass.
Common::shared_ptr<Core::Filter> progressFilter(const char* completed, const char* notCompleted);

}  // namespace EraseState
}  // namespace Operations
