// A damaged registry database: finding the damage, and setting the file aside
// with what can still be read of it carried into a new one at its path.
#pragma once
#include <win/registry.h>

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

namespace nv::registry {

// Checks an open database with SQLite's integrity check. Empty when it is
// sound, else the first finding. The check reads every page once; that it
// also compares the one index with its table (which the quick check leaves
// out, and which a damaged byte can make disagree) costs next to nothing
// more here, where the values table has no index of its own. A check that
// cannot run (the database busy, an I/O error) finds nothing: only damage
// is reported.
std::string CheckDatabase(sqlite3* db);

struct SalvageReport {
  int64_t keys = 0;    // carried over (the hive roots not counted)
  int64_t values = 0;  // carried over
  bool lost = false;   // some rows could not be read, or held no sound key or value
  std::string aside;   // where the damaged file went
};

// Builds a new database from what the one at `path` still holds, moves the
// damaged file (with its log, index and journal) aside under a name that says
// so, and puts the new one in its place. `replaced` runs once the new file is
// in place, while writers of the old one are still held off. The caller keeps
// every other process from opening `path` meanwhile. ERROR_SUCCESS, or why
// nothing was changed.
LONG SetAside(const std::string& path, const char* schema, const std::function<void()>& replaced,
              SalvageReport* report);

}  // namespace nv::registry
