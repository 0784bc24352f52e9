/*
 * Counts nested scopes in plain globals; the number advances just when the depth leaves 0.
 */
#include "core/reenumeration_pass.h"

namespace Core {

namespace ReenumerationPass {

namespace {

unsigned g_depth = 0;
unsigned long g_number = 0;

}  // namespace

Scope::Scope() {
    if (g_depth++ == 0) ++g_number;
}

Scope::~Scope() { --g_depth; }

bool isOpen() { return g_depth > 0; }

// Keeps the last number after the scope closes, so pair it with isOpen().
unsigned long current() { return g_number; }

}  // namespace ReenumerationPass

}  // namespace Core
