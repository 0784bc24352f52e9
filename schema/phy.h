// Schema::Phy: one link of an expander, a SEP or a physical drive.
#pragma once

#include "io/bmicforwarddevice.h"
#include "schema/kindframe.h"

namespace Schema {

// One phy (link) of an expander, a SEP or a physical drive.
class Phy : public KindBase<Core::Device, Phy, MAX_EMBEDDED_PHY_OBJECTS>, public BMICForwardDevice {
public:
    explicit Phy(const unsigned short& index);
    Phy(const Phy& other);
    ~Phy() override;

    bool operator==(const Core::Device& other) const override;
    unsigned short phyIndex() const { return m_index; }

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    unsigned short m_index;
};

}  // namespace Schema
