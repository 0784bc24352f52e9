// How far a re-enumeration that starts at a device may discover.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

namespace Interface {
namespace StorageMod {

// Made for the mod root it stops discovery at the controllers: an array controller discovers
// nothing and a storage system only its controllers, so a whole-tree rescan finds and reads
// the controllers without walking what lies behind them. Made for any other device it allows
// every discovery, and for an empty pointer none. Every other question is the base's yes.
class DefaultReenumeratePredicate : public Core::Device::ReenumeratePredicate {
public:
    explicit DefaultReenumeratePredicate(Common::shared_ptr<Core::Device> start);
    ~DefaultReenumeratePredicate() override;

    bool canPerformDiscoverFor(Common::shared_ptr<Core::Device> device, const Common::string& operation) const override;

private:
    Common::shared_ptr<Core::Device> m_start;
};

}  // namespace StorageMod
}  // namespace Interface
