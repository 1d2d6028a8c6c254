// sorvex-cli: the program's core without a window.
#include "cli/cli_context.h"
#include "core/platform/program_dir.h"
#include "core/support/errors.h"
#include "core/support/log.h"
#include "core/support/version.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace sorvex::cli {

// With no --dir the directory comes from ProgramDir(). The empty check also keeps dir.back() off
// an empty string. A given directory gets exactly one trailing '/', so "data" becomes "data/" and
// "data/" stays as it is, and file names can be appended directly.
std::string CliContext::ProgramDirectory() const {
    if (dirOption.empty()) return ProgramDir();
    std::string dir = dirOption;
    if (dir.back() != '/') dir += '/';
    return dir;
}

// Where the data lives when neither --dir nor SORVEX_DIR says otherwise, for --help.
std::string DefaultDirText() {
#ifdef SORVEX_PACKAGED
    return "$XDG_DATA_HOME/sorvex (~/.local/share/sorvex)";
#else
    return "the executable's directory";
#endif
}

} // namespace sorvex::cli

int main(int argc, char** argv) {
    using namespace sorvex::cli;
    // Warnings and errors also reach stderr, as their bare text.
    sorvex::StartLog({.program = "sorvex-cli", .warningsToStderr = true});
    CLI::App app{"sorvex-cli: search rankings and history without a window"};
    app.set_version_flag("--version", "sorvex-cli " + sorvex::ProgramVersion());
    // CLI11 takes this as exactly one subcommand, so none or two is a parse error, which main
    // turns into exit code 2.
    app.require_subcommand(1);
    app.footer("Data: " + DefaultDirText() +
               " holds sorvex.ini, the database ZoroVuzV3.db, cookies.txt and the log.\n"
               "Run 'sorvex-cli COMMAND --help' for the options of a command.");
    CliContext context;
    app.add_option("--dir", context.dirOption,
                   "Program directory (database, sorvex.ini); default SORVEX_DIR, else " +
                       DefaultDirText());

    // Each Register call adds one subcommand that shares context. That is how --dir reaches a
    // command, and how the exit code a command leaves in context reaches main's return.
    RegisterMd5Command(app, context);
    RegisterInitCommand(app, context);
    RegisterKeywordsCommand(app, context);
    RegisterParseCommand(app, context);
    RegisterHistoryCommand(app, context);
    RegisterNeverShownCommand(app, context);
    RegisterDeleteCommand(app, context);
    RegisterUrlCommand(app, context);
    RegisterSearchCommand(app, context);
    RegisterUpdateCommand(app, context);
    RegisterRunsCommand(app, context);
    RegisterAlertsCommand(app, context);
    RegisterShelfCommand(app, context);
    RegisterCompetitorsCommand(app, context);
    RegisterFleetCommands(app, context);
    // Once --dir is known and before any command runs: the log goes to its directory.
    app.parse_complete_callback(
        [&context] { sorvex::SetLogDirectory(context.ProgramDirectory()); });

    try {
        // Parsing also runs the chosen subcommand's callbacks, so errors a command throws land in
        // the handlers below as well.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the parse message. It gives 0 for --help and
        // --version, and any other parse error is mapped to 2, like a UsageError.
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    } catch (const UsageError& e) {
        std::cerr << e.what() << '\n';
        return 2;
    } catch (const sorvex::DbError& e) {
        sorvex::LogError(std::string("database error: ") + e.what());
        return 1;
    } catch (const std::exception& e) {
        sorvex::LogError(std::string("error: ") + e.what());
        return 1;
    }
    return context.exitCode;
}
