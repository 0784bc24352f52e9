// A controller command that moves no data.
#pragma once

#include "commands/controllercommand.h"

template <class Trait>
class NoTransferControllerCommand : public ControllerCommand<Trait> {
public:
    NoTransferControllerCommand(unsigned int detail, unsigned int extra)
        : ControllerCommand<Trait>(detail, 0, Common::copy_ptr<typename Trait::Structure>(), extra) {}
    ~NoTransferControllerCommand() override {}

protected:
    // The payload is never sent; it is converted as a write would be.
    void PreProcessCommand() override { Trait::ProcessBuffer(this->pBuffer(), BMICDevice::BMICRequest::WRITE); }
};
