// The library handles an iterator accepted, in enumeration order.
#pragma once

#include "common/ctllist.h"
#include "io/infomgr_abi.h"

class IMHandleIterator {
public:
    typedef Common::list<IMHANDLE> Handles;
    typedef Handles::iterator iterator;

    iterator begin();
    iterator end();
    unsigned int count() const;
    void Insert(IMHANDLE handle);

private:
    Handles m_handles;
};
