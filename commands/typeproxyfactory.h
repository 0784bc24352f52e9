// The process-wide registry of type proxies, looked up by type name.
#pragma once

#include "commands/typeproxy.h"
#include "common/ctllist.h"
#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"

class TypeProxyFactory {
public:
    // Registers the proxy unless one of the same name is registered already: the first stays.
    void Add(Common::shared_ptr<TypeProxy> proxy);
    // The proxy of exactly that name, or an empty pointer.
    Common::shared_ptr<TypeProxy> find(Common::string name);

private:
    static Common::list<Common::shared_ptr<TypeProxy> > m_typeProxyList;
};
