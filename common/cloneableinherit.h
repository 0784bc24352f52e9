// The cloning base of every device kind: one cloneImpl for all kinds.
#pragma once

#include <memory>

namespace Common {

// First base of every device kind Derived: implements Base's cloneImpl once
// for all kinds by copy-constructing a Derived (through Derived's class-level
// operator new) and handing it out under a fresh, sole owner of type Ptr.
// Base's other pure operations stay pure, so only Derived objects exist.
template <class Base, class Ptr, class Derived>
class CloneableInherit : public Base {
public:
    CloneableInherit() : Base() {}
    CloneableInherit(const CloneableInherit& other) : Base(other) {}
    ~CloneableInherit() override {}

    Ptr cloneImpl() const override {
        const Derived& self = dynamic_cast<const Derived&>(*this);
        // Held until Ptr owns the copy, so a failure in between frees it.
        std::unique_ptr<Derived> copy(new Derived(self));
        Ptr owner(copy.get());
        static_cast<void>(copy.release());
        return owner;
    }
};

}  // namespace Common
