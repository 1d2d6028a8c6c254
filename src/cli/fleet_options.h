// What the fleet commands share: the database address from --db or sorvex.ini [Fleet],
// with its password never shown.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace sorvex::cli {

struct CliContext;

// --db as given, else [Fleet] Database of the program directory's sorvex.ini; a usage
// error when neither says one.
std::string FleetDatabaseUrl(const CliContext& context, const std::string& dbOption);

// Adds --db to a command: the fleet's PostgreSQL database instead of the ranking file.
void AddDbOption(CLI::App& cmd, std::string& db);

} // namespace sorvex::cli
