// Whether a re-enumeration is running, and which one: what a reader of the hardware learned during
// one re-enumeration may serve it again in the same one, never in the next.
#pragma once

namespace Core {

namespace ReenumerationPass {

// Marks a re-enumeration from its construction to its destruction; one opened inside another
// belongs to the outer one.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// True while a re-enumeration runs.
bool isOpen();
// The running re-enumeration's number: each outermost one gets a new number.
unsigned long current();

}  // namespace ReenumerationPass

}  // namespace Core
