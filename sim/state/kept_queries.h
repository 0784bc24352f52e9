// Queries the responders ask again and again with the same parameter while the state stays as it
// was: a walk of a controller's drives asks once for each index, each box of a controller looks up
// its own enclosure and drives. Each is read once in full and kept until the state may have changed.
#pragma once

#include "sim/state/sim_database.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Sim {

// The group a row of a kept query falls in, from the row as the query reads it.
using RowGroup = int64_t (*)(const Statement& row);

// The first column of the rows of a query with one parameter (?1) whose group is the one given,
// in the query's order; empty when there are none. Valid until the next call.
const std::vector<int64_t>& keptGroup(Database& db, const char* sql, int64_t parameter, RowGroup groupOf,
                                      int64_t group);
// The first column of every row of a query with one parameter (?1), in the query's order.
const std::vector<int64_t>& keptColumn(Database& db, const char* sql, int64_t parameter);

// Rows the responders read by key again and again (a drive's row for each command sent to it, its
// controller's for every request): each is read once and kept until the state may have changed.
// `read` only reads; the value it gives is valid until the next call.
template <class Key, class Value>
class KeptReads {
public:
    template <class Read>
    const Value& get(Database& db, const Key& key, Read read) {
        const StateVersion now = db.stateVersion();
        if (now != m_version) {
            m_values.clear();
            m_version = now;
        }
        auto found = m_values.find(key);
        if (found == m_values.end()) found = m_values.emplace(key, read()).first;
        return found->second;
    }

private:
    StateVersion m_version;
    std::map<Key, Value> m_values;
};

// Rows asked for by number within a group (a controller's drives), kept as KeptReads keeps them. A
// walk asks for every row of the group in turn, so once a fair share of the group has been asked
// for at one state the whole group is read at once; a state that changes between the few rows
// asked (a status read that moves an erase on) still reads those rows alone.
template <class Row>
class KeptGroupRows {
public:
    // `one()` reads the row alone; `whole()` reads every row of the group as (number, row) pairs,
    // the first of a number being the row `one()` would read.
    template <class One, class Whole>
    std::optional<Row> get(Database& db, int64_t group, int64_t number, One one, Whole whole) {
        const StateVersion now = db.stateVersion();
        if (now != m_version) {
            m_groups.clear();
            m_version = now;
        }
        Group& g = m_groups[group];
        auto found = g.rows.find(number);
        if (found != g.rows.end()) return found->second;
        if (g.whole) return std::nullopt;
        size_t& size = m_sizes[group];
        if (++g.asked <= std::max(kFewestBeforeWhole, size / kShareBeforeWhole))
            return g.rows.emplace(number, one()).first->second;
        g.rows.clear();
        for (auto& numbered : whole()) g.rows.emplace(numbered.first, std::move(numbered.second));
        g.whole = true;
        size = g.rows.size();
        found = g.rows.find(number);
        return found == g.rows.end() ? std::nullopt : found->second;
    }

private:
    // Reading the whole group costs about as much as reading an eighth of its rows one by one.
    static constexpr size_t kFewestBeforeWhole = 32;
    static constexpr size_t kShareBeforeWhole = 8;
    struct Group {
        size_t asked = 0;
        bool whole = false;
        std::map<int64_t, std::optional<Row>> rows;
    };
    StateVersion m_version;
    std::map<int64_t, Group> m_groups;
    std::map<int64_t, size_t> m_sizes;  // each group's row count when last read whole
};

}  // namespace Sim
