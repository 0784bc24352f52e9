// The shell's named words (cliwords.def): CliWord::show holds "show", and so on.
#pragma once

namespace CliWord {
#define KDX_CLI_WORD(name) inline constexpr char name[] = #name;
#include "cli/cliwords.def"
#undef KDX_CLI_WORD
}  // namespace CliWord
