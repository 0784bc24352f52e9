// Build step: kdx_rows_encode CHARSET INPUT OUTPUT writes the rows of a UTF-8 rows file with
// their texts as bytes of CHARSET (octal escapes), for one language table of the catalogue.

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "text/tools/rowsencoder.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kdx_rows_encode CHARSET INPUT OUTPUT\n";
        return 2;
    }
    std::ifstream input(argv[2], std::ios::binary);
    if (!input) {
        std::cerr << argv[2] << ": cannot be read\n";
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    const TextRows::EncodeResult result = TextRows::encodeRows(source, argv[1]);
    if (!result.ok) {
        std::cerr << argv[2] << ": " << result.error << "\n";
        return 1;
    }
    std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
    output << result.output;
    if (!output.flush()) {
        std::cerr << argv[3] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
