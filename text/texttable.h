// The rows of one language of the catalogue: constant key and text pairs, written by one loop.
#pragma once

#include <cstddef>

namespace Common {
namespace TextTables {

struct TextRow {
    const char* key;
    const char* text;
};

struct TextTable {
    const TextRow* rows;
    std::size_t count;

    const TextRow* begin() const { return rows; }
    const TextRow* end() const { return rows + count; }
};

// English holds every key; the others lay their texts over English key by key.
TextTable english();
TextTable french();
TextTable german();
TextTable spanish();
TextTable italian();
TextTable japanese();

}  // namespace TextTables
}  // namespace Common
