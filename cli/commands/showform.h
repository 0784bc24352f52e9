// Which form of the show command a parameter list asks for: status, ssp, config or the plain
// listing, and whether it is shown in detail.
#pragma once

#include <string>

#include "cli/words/clihelpers.h"
#include "cli/base/cliprinter.h"

struct CShowForm {
    enum EnForm {
        // Parameters were left over; they have been reported and nothing is shown.
        SHOW_NOTHING,
        SHOW_STATUS,
        SHOW_SSP,
        // The controller with everything below it, refreshed first.
        SHOW_CONFIG,
        SHOW_PLAIN,
    };
    EnForm m_form;
    // The detail flag of the printer (status has none).
    bool m_detail;
};

// Takes the show command's own parameters out of the list. A single named target (no wildcard
// word in the command line) is shown in detail by the ssp and plain forms.
CShowForm chooseShowForm(CParamList& params, const std::string& commandLine, CLIPrinter& printer);
