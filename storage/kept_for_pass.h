// What the discoveries of one re-enumeration ask of a controller alike, once for every box or cage
// of it, worked out once. A controller of thousands of drives has a hundred boxes or more, and
// what each asks grows with the drives. A value is kept only when every read behind it succeeded,
// and given again only in the same re-enumeration while the controller's listing of its drives
// still stands: a write, or anything else that empties the controller's caches, ends the listing.
#pragma once

#include <memory>
#include <unordered_map>

#include "core/reenumeration_pass.h"
#include "io/infomgr_abi.h"
#include "io/listing_replay.h"

namespace DiscoverySupport {

template <class Value>
class KeptForPass {
public:
    typedef std::shared_ptr<const Value> ValuePtr;

    // The value kept for the controller, or null.
    ValuePtr find(IMHANDLE controller) {
        const auto found = kept().find(controller);
        if (found == kept().end()) return nullptr;
        const unsigned long walk = ListingReplay::standingWalk(controller, InfoMgr::kEnumPhysicalDrives);
        if (walk == 0 || walk != found->second.walk) return nullptr;
        return found->second.value;
    }

    // Keeps the value, made from reads that all succeeded, under the listing that stands now (none
    // outside a re-enumeration, after a listing that failed on the way or with the cache off).
    void keep(IMHANDLE controller, const ValuePtr& value) {
        kept()[controller] = Kept{ListingReplay::standingWalk(controller, InfoMgr::kEnumPhysicalDrives), value};
    }

private:
    struct Kept {
        unsigned long walk = 0;
        ValuePtr value;
    };

    // An earlier re-enumeration's values are dropped: their listings no longer stand.
    std::unordered_map<IMHANDLE, Kept>& kept() {
        if (m_pass != Core::ReenumerationPass::current()) {
            m_kept.clear();
            m_pass = Core::ReenumerationPass::current();
        }
        return m_kept;
    }

    unsigned long m_pass = 0;
    std::unordered_map<IMHANDLE, Kept> m_kept;
};

}  // namespace DiscoverySupport
