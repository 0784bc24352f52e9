// The device identification page (vital product data page 83h), parsed into its descriptors.
#pragma once

#include "commands/scsicommand.h"
#include "common/ctllist.h"
#include "common/ctlstring.h"

class VPDPage83 : public ScsiCommand {
public:
    struct _IdentifierData {
        _IdentifierData();
        _IdentifierData(const _IdentifierData& other);
        _IdentifierData& operator=(const _IdentifierData& other);
        ~_IdentifierData();

        unsigned char bCodeSet;
        unsigned char bIdentifierType;
        unsigned char bAssociation;
        unsigned char bIdentifierLength;
        Common::string bIdentifier;
    };
    typedef Common::list<_IdentifierData>::const_iterator const_iterator;

    VPDPage83();

    // The descriptors of the last run, in page order.
    const_iterator begin() const;
    const_iterator end() const;

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::list<_IdentifierData> m_identifiers;
};
