// The words of one command line as the shell splits and checks them before it resolves the
// target: target words, command words and parameters.
#pragma once

#include <string>
#include <vector>

#include "cli/words/clihelpers.h"

struct CCommandWords {
    std::vector<std::string> m_tokens;
    // The words before the first command word.
    std::vector<std::string> m_targetWords;
    // The command word and every word after it.
    std::vector<std::string> m_commandWords;
    // Every command word as (name, value) in the order typed, the command word itself first.
    CParamList m_params;
    // The first command word; empty when the line holds none.
    std::string m_command;
    // The line failed the syntax checks.
    bool m_error = false;

    // Splits the line (the implicit target already applied) and checks its syntax, reporting each
    // fault through CError. True when the command may go on to its target.
    bool parse(const std::string& commandLine);
};
