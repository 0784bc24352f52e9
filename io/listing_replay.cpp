#include "io/listing_replay.h"

#include <unordered_map>
#include <vector>

#include "core/reenumeration_pass.h"
#include "io/command_cache.h"

namespace ListingReplay {

namespace {

// The walk of one code under a parent in one re-enumeration: the first `length` indexes answered
// success, in order, and, once complete, the next one answered "no more objects". Its children are
// those of the parent's handle list, which the enumeration bookkeeping emptied at index 0 and
// filled in index order; a walk that found children holds only until another code lists children
// under the parent and so refills the list. A walk that found none needs nothing of the list.
struct Walk {
    unsigned long pass = 0;
    uint32_t code = 0;
    uint32_t length = 0;
    bool complete = false;
    // Given when the walk completes; no two walks share one.
    unsigned long number = 0;
    // Where the last replayed index lies in the list, so that a walk in order takes one step per index.
    uint32_t cursorIndex = 0;
    HandleList::const_iterator cursor;
    bool cursorSet = false;
};
typedef std::vector<Walk> Walks;

unsigned long g_completedWalks = 0;

std::unordered_map<IMHANDLE, Walks>& walks() {
    static auto* kept = new std::unordered_map<IMHANDLE, Walks>();
    return *kept;
}

Walk* walkOf(Walks& parentWalks, uint32_t code) {
    for (Walk& walk : parentWalks)
        if (walk.code == code) return &walk;
    return nullptr;
}

void drop(Walks& parentWalks, uint32_t code) {
    for (Walks::iterator it = parentWalks.begin(); it != parentWalks.end(); ++it) {
        if (it->code != code) continue;
        parentWalks.erase(it);
        return;
    }
}

// The walk that may answer for the parent, or null.
Walk* completeWalk(IMHANDLE parent, uint32_t code) {
    if (!g_cacheModEnabled || !Core::ReenumerationPass::isOpen()) return nullptr;
    const _CACHE_STATE* state = cacheStateOf(parent);
    if (!state || !state->cacheEnabled) return nullptr;
    const auto found = walks().find(parent);
    Walk* walk = found == walks().end() ? nullptr : walkOf(found->second, code);
    if (!walk || !walk->complete || walk->pass != Core::ReenumerationPass::current()) return nullptr;
    return walk;
}

}  // namespace

bool answer(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild, IMSTATUS* status) {
    Walk* walk = outChild ? completeWalk(parent, enumerationCode) : nullptr;
    if (!walk || index > walk->length) return false;
    if (index == walk->length) {
        *status = InfoMgr::kStatusNoMoreObjects;
        return true;
    }
    const HandleList* children = handleListOf(parent);
    if (!children) return false;
    // The list is not refilled while the walk stands, so its place for an index stays.
    const bool onward = walk->cursorSet && walk->cursorIndex <= index;
    HandleList::const_iterator child = onward ? walk->cursor : children->begin();
    for (uint32_t n = onward ? walk->cursorIndex : 0; n < index && child != children->end(); ++n) ++child;
    if (child == children->end()) return false;
    walk->cursorIndex = index;
    walk->cursor = child;
    walk->cursorSet = true;
    *outChild = *child;
    *status = InfoMgr::kStatusSuccess;
    return true;
}

void note(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMSTATUS status) {
    const bool listed = status == InfoMgr::kStatusSuccess;
    const bool answered = listed || status == InfoMgr::kStatusNoMoreObjects;
    if (!g_cacheModEnabled || !Core::ReenumerationPass::isOpen() || !handleListOf(parent)) {
        walks().erase(parent);
        return;
    }
    Walks& parentWalks = walks()[parent];
    if (listed) {
        // The list now holds this code's children: other codes' walks with children no longer match it.
        for (Walks::iterator it = parentWalks.begin(); it != parentWalks.end();) {
            if (it->code != enumerationCode && it->length > 0)
                it = parentWalks.erase(it);
            else
                ++it;
        }
    }
    Walk* walk = walkOf(parentWalks, enumerationCode);
    if (answered && index == 0) {
        if (!walk) {
            parentWalks.emplace_back();
            walk = &parentWalks.back();
        }
        *walk = Walk();
        walk->pass = Core::ReenumerationPass::current();
        walk->code = enumerationCode;
    } else if (!answered || !walk || walk->complete || walk->pass != Core::ReenumerationPass::current() ||
               walk->length != index) {
        drop(parentWalks, enumerationCode);
        return;
    }
    if (listed) {
        ++walk->length;
    } else {
        walk->complete = true;
        walk->number = ++g_completedWalks;
    }
}

unsigned long standingWalk(IMHANDLE parent, uint32_t enumerationCode) {
    const Walk* walk = completeWalk(parent, enumerationCode);
    return walk ? walk->number : 0;
}

void forget(IMHANDLE parent) { walks().erase(parent); }

void forgetAll() { walks().clear(); }

}  // namespace ListingReplay
