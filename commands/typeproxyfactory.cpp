/*
 * Keeps the proxies in one static list shared by all factory objects and searched from the front.
 */
#include "commands/typeproxyfactory.h"

Common::list<Common::shared_ptr<TypeProxy> > TypeProxyFactory::m_typeProxyList;

void TypeProxyFactory::Add(Common::shared_ptr<TypeProxy> proxy) {
    // The proxy is dereferenced for its name first, so it must not be empty.
    if (find(proxy->name()).get() == nullptr) m_typeProxyList.push_back(proxy);
}

Common::shared_ptr<TypeProxy> TypeProxyFactory::find(Common::string name) {
    for (Common::list<Common::shared_ptr<TypeProxy> >::iterator it = m_typeProxyList.begin();
         it != m_typeProxyList.end(); ++it) {
        if ((*it)->name() == name) return *it;
    }
    return Common::shared_ptr<TypeProxy>();
}
