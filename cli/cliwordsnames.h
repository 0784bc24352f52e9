// The shell's named words (cliwords_names.def): CliWord::show holds "show", and so on.
#pragma once

#define KDX_NAMES_BEGIN(group) namespace group {
#define KDX_NAME(name) inline constexpr char name[] = #name;
#define KDX_NAMES_END(group) }
#include "cli/cliwords_names.def"
#undef KDX_NAMES_BEGIN
#undef KDX_NAME
#undef KDX_NAMES_END
