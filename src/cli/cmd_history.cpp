// sorvex-cli history: the history query with the filter boxes set from the options.
#include "cli/cli_context.h"
#include "cli/history_options.h"
#include "cli/open_store.h"
#include "core/history/history_query.h"
#include "core/store/rank_store.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace sorvex::cli {

void RegisterHistoryCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("history", "Recorded sightings that match the filter, newest first");
    auto options = std::make_shared<HistoryOptions>();
    AddHistoryFilterOptions(*cmd, *options, true);
    AddFormatOption(*cmd, *options);
    cmd->callback([options, &context] {
        const THistoryFilterBoxes boxes = options->Boxes();
        RankStore store(context.ProgramDirectory());
        OpenStoreOrThrow(store);
        THistoryResult result;
        try {
            result = QueryHistory(store, boxes);
        } catch (const HistoryFilterError& e) {
            throw UsageError(e.what());
        }
        PrintResult(options->format, HistoryTitles(), result,
                    "{\"RecordCount\":" + std::to_string(result.RecordCount) +
                        ",\"GoodCount\":" + std::to_string(result.GoodCount) + "}");
    });
}

} // namespace sorvex::cli
