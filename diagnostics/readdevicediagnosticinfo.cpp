#include "diagnostics/readdevicediagnosticinfo.h"

#include "commands/typeproxyfactory.h"

namespace Operations {

namespace {

// The proxies that show each member type of the controller structures.
void registerTypeProxies() {
    TypeProxyFactory factory;
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberTypeProxy<unsigned char, true>("BYTE")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberTypeProxy<unsigned short, true>("WORD")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberTypeProxy<unsigned int, true>("DWORD")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberTypeProxy<unsigned long long, true>("QWORD")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberArrayTypeProxy<unsigned char, true>("BYTE []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberArrayTypeProxy<unsigned short, true>("WORD []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberArrayTypeProxy<unsigned int, true>("DWORD []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NumberArrayTypeProxy<unsigned long long, true>("QWORD []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new StringTypeProxy("char")));
    factory.Add(Common::shared_ptr<TypeProxy>(new StringTypeProxy("char []")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NullTypeProxy("RESERVED")));
    factory.Add(Common::shared_ptr<TypeProxy>(new NullTypeProxy("RESERVED []")));
}

}  // namespace

ReadDeviceDiagnosticInfo::ReadDeviceDiagnosticInfo() : NamedOperation(TYPE_MODIFIER_ON_REQUEST) {
    static bool isMyTypeProxiesRegistered = false;
    if (!isMyTypeProxiesRegistered) {
        isMyTypeProxiesRegistered = true;
        registerTypeProxies();
    }
}

ReadDeviceDiagnosticInfo::~ReadDeviceDiagnosticInfo() {}

}  // namespace Operations
