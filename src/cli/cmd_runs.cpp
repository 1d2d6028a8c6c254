// sorvex-cli runs and trend: the run log, and rank over time per run and goods.
#include "cli/cli_context.h"
#include "cli/fleet_options.h"
#include "cli/input_checks.h"
#include "cli/open_store.h"
#include "core/fleet/pg_keyword_store.h"
#include "core/history/result_format.h"
#include "core/history/run_log.h"
#include "core/history/shelf_json.h"
#include "core/history/trend.h"
#include "core/store/rank_store.h"
#include "core/support/json_line.h"
#include "core/support/text.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace sorvex::cli {
namespace {

// Shared by runs and trend; each reads only the fields it registered. An empty db means the local
// ranking file is used.
struct RangeOptions {
    std::string user;
    std::string keyword;
    std::string goods;
    std::string from;
    std::string to;
    int searchType = 0;
    std::string format = "json";
    bool bands = false;
    std::string db; // the fleet's database instead of the ranking file
};

// --to is exclusive, so --from 2024-03-01 --to 2024-03-02 covers runs started on 1 March only.
void AddRange(CLI::App& cmd, RangeOptions& o) {
    cmd.add_option("--from", o.from, "Runs started on or after this date (YYYY-MM-DD)");
    cmd.add_option("--to", o.to, "Runs started before this date (YYYY-MM-DD, exclusive)");
}

// shelf: null for a store that keeps no shelf (the fleet's database).
std::string RunLine(const TSearchRunLog& run, ShelfReader* shelf) {
    // Shelf is written raw as JSON; with a null reader ShelfShareJson gets nullopt and no share is
    // looked up.
    return JsonLine()
        .Add("StartTime", DateTimeToText(run.StartTime))
        .Add("EndTime", DateTimeToText(run.EndTime))
        .Add("UserName", run.UserName)
        .Add("KeyWord", run.KeyWord)
        .Add("SearchType", run.SearchType)
        .Add("PageLimit", run.PageLimit)
        .Add("PagesRead", run.PagesRead)
        .Add("PagesFailed", run.PagesFailed)
        .Add("Stopped", run.Stopped)
        .Add("EntriesRead", run.EntriesRead)
        .Add("OwnCount", run.OwnCount)
        .Add("BestRank", run.BestRank)
        .Add("SortType", run.SortType)
        .Add("RecordFailed", run.RecordFailed)
        .Add("Blocked", run.Blocked)
        .Add("Idx", run.Idx)
        .Add("ConfirmsRun", run.ConfirmsRun)
        .Add("Confirmed", run.Confirmed)
        .Add("Unconfirmed", run.Unconfirmed)
        .Raw("Shelf", ShelfShareJson(shelf == nullptr ? std::nullopt
                                                      : ShareOfRun(*shelf, run.Idx, run.UserName)))
        .Str();
}

} // namespace

void RegisterRunsCommand(CLI::App& app, CliContext& context) {
    auto* runs = app.add_subcommand("runs", "The run log: one line per keyword search");
    auto r = std::make_shared<RangeOptions>();
    runs->add_option("--user", r->user, "IM name of the run (letter case aside)");
    runs->add_option("--keyword", r->keyword, "Keyword");
    AddRange(*runs, *r);
    AddDbOption(*runs, r->db);
    // The user is passed as typed, and the help says letter case does not matter. The keyword is
    // normalized so a keyword typed with spaces or capitals still matches the stored form.
    runs->callback([r, &context] {
        TRunLogFilter filter;
        filter.UserName = r->user;
        // Keywords are stored as the keyword boxes save them: trimmed, ASCII letters lower.
        filter.KeyWord = LowerAscii(Trim(r->keyword));
        // Bad date text is handled by ReadDateOption, which gets the option name for its message,
        // before any store is opened.
        filter.From = ReadDateOption("--from", r->from);
        filter.To = ReadDateOption("--to", r->to);
        // r->db is non-empty here, so FleetDatabaseUrl just returns it and the settings file is
        // not read.
        if (!r->db.empty()) {
            PgConnection db(FleetDatabaseUrl(context, r->db));
            for (const auto& run : PgKeywordStore(db, "").ReadRuns(filter))
                std::cout << RunLine(run, nullptr) << '\n';
        } else {
            RankStore store(context.ProgramDirectory());
            OpenStoreOrThrow(store);
            // The shelf reader is built once for the whole listing and queried per run inside
            // RunLine.
            ShelfReader shelf(store.Analysis());
            for (const auto& run : ReadSearchRuns(store.Analysis(), filter))
                std::cout << RunLine(run, &shelf) << '\n';
        }
        // Lines end with '\n' instead of endl, so one flush after the loop pushes out all the
        // output.
        std::cout.flush();
    });

    auto* trend = app.add_subcommand("trend", "Rank per run and goods of one keyword");
    auto t = std::make_shared<RangeOptions>();
    trend->add_option("--keyword", t->keyword, "Keyword")->required();
    trend->add_option("--user", t->user, "Seller of the goods (letter case aside)");
    trend->add_option("--goods", t->goods, "Only this goods id");
    // CLI::Range checks the search type, so only 0 to 3 reach the query.
    trend
        ->add_option("--search-type", t->searchType,
                     "0 所有宝贝 (default), 1 天猫, 2 二手, 3 商城搜索")
        ->check(CLI::Range(0, 3));
    AddRange(*trend, *t);
    AddDbOption(*trend, t->db);
    trend->add_option("--format", t->format, "Output: json (default) or csv")
        ->check(CLI::IsMember({"json", "csv"}));
    // --bands changes the output to one line per goods; the per-run points are then not printed.
    trend->add_flag("--bands", t->bands,
                    "One line per goods instead: its noise band over the range's last 20 "
                    "complete runs");
    trend->callback([t, &context] {
        TTrendQuery query;
        // Normalized like the runs keyword. The user and goods id pass through unchanged.
        query.KeyWord = LowerAscii(Trim(t->keyword));
        query.UserName = t->user;
        query.GoodId = t->goods;
        query.SearchType = t->searchType;
        query.From = ReadDateOption("--from", t->from);
        query.To = ReadDateOption("--to", t->to);
        TTrend result;
        if (!t->db.empty()) {
            PgConnection db(FleetDatabaseUrl(context, t->db));
            result = PgKeywordStore(db, "").LoadTrend(query);
        } else {
            RankStore store(context.ProgramDirectory());
            OpenStoreOrThrow(store);
            result = LoadTrend(store.Analysis(), query);
        }
        const bool csv = t->format == "csv";
        // In bands mode the CSV header is written before the goods lines, and the return skips the
        // points output below. JSON lines get "\n" added while CSV lines do not, so CsvLine
        // supplies its own line end.
        if (t->bands) {
            if (csv) std::cout << CsvLine({"GoodId", "GoodName", "UserName", "Band"});
            for (const auto& goods : result.Goods) {
                std::cout << (csv ? CsvLine({goods.GoodId, goods.GoodName, goods.UserName,
                                             std::to_string(goods.Band)})
                                  : JsonLine()
                                            .Add("GoodId", goods.GoodId)
                                            .Add("GoodName", goods.GoodName)
                                            .Add("UserName", goods.UserName)
                                            .Add("Band", goods.Band)
                                            .Str() +
                                        "\n");
            }
            std::cout.flush();
            return;
        }
        // The CSV header comes from TrendTitles, so it matches the fields that TrendCsvLine writes
        // for each point.
        if (csv) std::cout << CsvLine(TrendTitles());
        for (const auto& point : result.Points) {
            // Same ending rule as the bands output: only the JSON line gets an added "\n".
            std::cout << (csv ? TrendCsvLine(result, point) : TrendJsonLine(result, point) + "\n");
        }
        // One flush after all points have been written.
        std::cout.flush();
    });
}

} // namespace sorvex::cli
