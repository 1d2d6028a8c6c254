// What every sorvex-cli command shares: the program directory and the exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace CLI {
class App;
}

namespace sorvex::cli {

// Bad input from the user: one line on stderr, exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CliContext {
    std::string dirOption; // --dir as given
    int exitCode = 0;

    // --dir, else SORVEX_DIR, else the executable's directory; with a trailing "/".
    std::string ProgramDirectory() const;
};

// Each command adds itself to the application.
void RegisterMd5Command(CLI::App& app, CliContext& context);
void RegisterInitCommand(CLI::App& app, CliContext& context);
void RegisterKeywordsCommand(CLI::App& app, CliContext& context);
void RegisterParseCommand(CLI::App& app, CliContext& context);
void RegisterHistoryCommand(CLI::App& app, CliContext& context);
void RegisterNeverShownCommand(CLI::App& app, CliContext& context);
void RegisterDeleteCommand(CLI::App& app, CliContext& context);
void RegisterUrlCommand(CLI::App& app, CliContext& context);
void RegisterSearchCommand(CLI::App& app, CliContext& context);
void RegisterUpdateCommand(CLI::App& app, CliContext& context);
void RegisterRunsCommand(CLI::App& app, CliContext& context);
void RegisterAlertsCommand(CLI::App& app, CliContext& context);
void RegisterShelfCommand(CLI::App& app, CliContext& context);
void RegisterCompetitorsCommand(CLI::App& app, CliContext& context);
void RegisterFleetCommands(CLI::App& app, CliContext& context);

} // namespace sorvex::cli
