/*
 * Fills the registry with proxies for four widths of number, for characters and for reserved
 * bytes, each in a single and an array form. The factory object is local, but its list is static,
 * so the entries outlive the call.
 */
#include "commands/type_proxy_registration.h"

#include "commands/typeproxyfactory.h"

void registerTypeProxies() {
    TypeProxyFactory factory;
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberTypeProxy<unsigned char, true>("BYTE")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberTypeProxy<unsigned short, true>("WORD")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberTypeProxy<unsigned int, true>("DWORD")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberTypeProxy<unsigned long long, true>("QWORD")));
    // Lookup compares the whole name, so the array form needs its own entry, and the space before
    // the brackets must match the member's type name exactly.
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberArrayTypeProxy<unsigned char, true>("BYTE []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberArrayTypeProxy<unsigned short, true>("WORD []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberArrayTypeProxy<unsigned int, true>("DWORD []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberArrayTypeProxy<unsigned long long, true>("QWORD []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new StringTypeProxy("char")));
    factory.Add(Common::shared_ptr<TypeProxy>(new StringTypeProxy("char []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NullTypeProxy("RESERVED")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NullTypeProxy("RESERVED []")));
}
