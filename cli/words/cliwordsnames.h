// The shell's words as constants, one for each word of vocabulary.def: CliWord::show holds
// "show"; a word that cannot be an identifier is spelled out (CliWord::query holds "?").
#pragma once

namespace CliWord {
#define KDX_CLI_COMMAND(word, executor, flags) inline constexpr char word[] = #word;
#define KDX_CLI_SPELLED_COMMAND(constant, text, executor, flags) inline constexpr char constant[] = text;
#define KDX_CLI_WORD(word, kinds) inline constexpr char word[] = #word;
#define KDX_CLI_SPELLED_WORD(constant, text, kinds) inline constexpr char constant[] = text;
#define KDX_CLI_KEYWORD(word, kinds, argument) inline constexpr char word[] = #word;
#include "cli/words/vocabulary.def"
}  // namespace CliWord
