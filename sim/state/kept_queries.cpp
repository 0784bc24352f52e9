/*
 * Keeps query results as row ids sorted into groups. The first request runs the query in full and
 * later ones only look up their group, until a new state version empties the whole store.
 */
#include "sim/state/kept_queries.h"

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace Sim {

namespace {

using QueryKey = std::tuple<std::string, int64_t, RowGroup>;
using Groups = std::unordered_map<int64_t, std::vector<int64_t>>;

struct KeptQueries {
    StateVersion version;
    std::map<QueryKey, Groups> results;
};

KeptQueries& kept() {
    static KeptQueries* instance = new KeptQueries;  // never destroyed: callers may run during exit
    return *instance;
}

// Puts all rows in group 0, the one keptColumn asks for.
int64_t everyRow(const Statement&) { return 0; }

// Gives a group without rows something to refer to, with no entry added for it.
const std::vector<int64_t> kNoRows;

}  // namespace

const std::vector<int64_t>& keptGroup(Database& db, const char* sql, int64_t parameter, RowGroup groupOf,
                                      int64_t group) {
    KeptQueries& k = kept();
    const StateVersion now = db.stateVersion();
    if (now != k.version) {
        k.results.clear();
        k.version = now;
    }
    // The key copies the SQL text, so equal texts share a result wherever they are stored.
    QueryKey key{sql, parameter, groupOf};
    auto found = k.results.find(key);
    if (found == k.results.end()) {
        Groups groups;
        Statement q(db, sql);
        q.bind(1, parameter);
        while (q.step()) groups[groupOf(q)].push_back(q.integer(0));
        found = k.results.emplace(std::move(key), std::move(groups)).first;
    }
    auto rows = found->second.find(group);
    return rows == found->second.end() ? kNoRows : rows->second;
}

const std::vector<int64_t>& keptColumn(Database& db, const char* sql, int64_t parameter) {
    return keptGroup(db, sql, parameter, everyRow, 0);
}

}  // namespace Sim
