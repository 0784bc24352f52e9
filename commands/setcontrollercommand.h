// Writes a copy of the caller's structure to a controller, in controller byte order.
#pragma once

#include "commands/controllercommand.h"

template <class Trait>
class SetControllerCommand : public ControllerCommand<Trait> {
public:
    SetControllerCommand(const Common::copy_ptr<typename Trait::Structure>& buffer, unsigned int detail,
                         unsigned int extra)
        : ControllerCommand<Trait>(buffer, detail, 0, extra) {}
    ~SetControllerCommand() override {}

protected:
    void PreProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::WRITE); }
};
