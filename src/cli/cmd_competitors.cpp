// sorvex-cli competitors and explain: who holds the pages of a keyword, and why the
// seller's goods moved.
#include "cli/cli_context.h"
#include "cli/input_checks.h"
#include "cli/open_store.h"
#include "core/history/shelf_json.h"
#include "core/platform/settings.h"
#include "core/store/rank_store.h"
#include "core/support/text.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace sorvex::cli {
namespace {

// Options shared by competitors and explain, with one instance per subcommand; days and to are
// used only by competitors, and run only by explain.
struct ShelfOptions {
    std::string keyword;
    std::string user;
    int searchType = 0;
    int days = 30;
    std::string to;
    std::int64_t run = 0;
};

// --keyword is required; --search-type must lie in 0..3.
void AddCommon(CLI::App& cmd, ShelfOptions& o) {
    cmd.add_option("--keyword", o.keyword, "Keyword")->required();
    cmd.add_option("--user", o.user, "The seller's IM name (letter case aside); default: the "
                                     "IM name of the keyword's newest run");
    cmd.add_option("--search-type", o.searchType, "0 所有宝贝 (default), 1 天猫, 2 二手, 3 商城搜索")
        ->check(CLI::Range(0, 3));
}

// Both texts must be valid UTF-8. The keyword is normalised, so "  ABC鞋 " becomes "abc鞋", while
// the user name is passed on unchanged.
std::string KeywordOf(const ShelfOptions& o) {
    RequireUtf8Text(o.keyword, "--keyword");
    RequireUtf8Text(o.user, "--user");
    // Keywords are stored as the keyword boxes save them: trimmed, ASCII letters lower.
    return LowerAscii(Trim(o.keyword));
}

// [3,null,5]: a shop's best rank per run, null where it was not on the pages read.
std::string RanksArray(const TShopSeries& series) {
    // BestRank {3, empty, 5} gives "[3,null,5]"; an empty series gives "[]".
    std::string array = "[";
    for (std::size_t i = 0; i < series.BestRank.size(); ++i) {
        if (i > 0) array += ",";
        array += series.BestRank[i] ? std::to_string(*series.BestRank[i]) : "null";
    }
    return array + "]";
}

// Output order: one line per shop, then the Series, PassedYou, NewOnPage1 and LeadSwap lines, then
// a closing summary line with the span and run times; stdout is flushed after the shops and at the
// end.
void PrintCompetitors(const TCompetitorView& view, const TShelfSpan& query) {
    for (const auto& shop : view.Shops)
        std::cout << CompetitorJson(shop).Str() << '\n';
    std::cout.flush();
    for (const auto& series : view.Series) {
        const JsonLine line =
            JsonLine().Add("Shop", series.Shop).Add("Own", series.Own).Raw("BestRank", RanksArray(series));
        std::cout << JsonLine().Add("Series", line).Str() << '\n';
    }
    for (const auto& move : view.PassedOwn)
        std::cout << JsonLine().Add("PassedYou", ShelfMoveJson(move)).Str() << '\n';
    for (const auto& move : view.NewOnPage1)
        std::cout << JsonLine().Add("NewOnPage1", ShelfMoveJson(move)).Str() << '\n';
    for (const auto& lead : view.LeadSwaps) {
        // lead.Run is used as a position in view.Runs, not as a run Idx; the Idx printed comes
        // from that entry.
        std::cout << JsonLine()
                         .Add("LeadSwap", JsonLine()
                                              .Add("Time", DateTimeToText(view.Runs[lead.Run].StartTime))
                                              .Add("Run", view.Runs[lead.Run].Idx)
                                              .Add("GoodId", lead.GoodId)
                                              .Add("Title", lead.Title)
                                              .Add("Rank", lead.Rank))
                         .Str()
                  << '\n';
    }
    // RunTimes lists the start time of each entry of view.Runs, in that vector's order.
    std::vector<std::string> times;
    for (const auto& run : view.Runs) times.push_back(DateTimeToText(run.StartTime));
    std::cout << JsonLine()
                     .Add("KeyWord", query.KeyWord)
                     .Add("UserName", view.Seller)
                     .Add("From", DateTimeToText(query.From))
                     .Add("To", DateTimeToText(query.To))
                     .Add("Runs", static_cast<std::int64_t>(view.Runs.size()))
                     .Add("PrevRuns", view.PrevRuns)
                     .Add("LatestRun", view.LatestRun)
                     .Add("PreviousRun", view.PreviousRun)
                     .Raw("Defended", view.Defended ? ShelfMoveJson(*view.Defended).Str() : "null")
                     .Add("RunTimes", times)
                     .Str()
              << '\n';
    std::cout.flush();
}

// The run to explain: --run N (a confirming search stands for the run it confirmed), else
// the newest complete run of the keyword that is not a confirming search.
std::optional<TSearchRunLog> RunToExplain(SqliteDb& db, const ShelfOptions& o,
                                          const std::string& keyword) {
    // With --run, a confirming search is replaced by the run it confirmed, one step only. A run of
    // another keyword, or no run at all, gives nullopt, which the caller turns into a usage error.
    if (o.run != 0) {
        auto row = SearchRunAt(db, o.run);
        if (row && row->ConfirmsRun != 0) row = SearchRunAt(db, row->ConfirmsRun);
        // Only a run of the keyword asked for.
        if (!row || row->KeyWord != keyword) return std::nullopt;
        return row;
    }
    // Without --run, the run log is read filtered by keyword, user and search type, and scanned
    // backward from its last row; the first complete row that is not a confirming search is taken.
    TRunLogFilter filter;
    filter.KeyWord = keyword;
    filter.UserName = o.user;
    filter.SearchType = o.searchType;
    auto rows = ReadSearchRuns(db, filter);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (it->Complete() && it->ConfirmsRun == 0) return *it;
    }
    return std::nullopt;
}

} // namespace

void RegisterCompetitorsCommand(CLI::App& app, CliContext& context) {
    auto* competitors =
        app.add_subcommand("competitors", "The shops on a keyword's pages over the last days");
    // Kept in a shared_ptr because the callback runs after this function returns.
    auto c = std::make_shared<ShelfOptions>();
    AddCommon(*competitors, *c);
    competitors->add_option("--days", c->days, "Days up to the end of --to (default 30)")
        ->check(CLI::Range(1, 3660));
    competitors->add_option("--to", c->to, "End of the span (YYYY-MM-DD, exclusive; default "
                                           "tomorrow)");
    competitors->callback([c, &context] {
        TShelfSpan query;
        query.KeyWord = KeywordOf(*c);
        query.UserName = c->user;
        query.SearchType = c->searchType;
        // To is exclusive and defaults to tomorrow so that today's runs are included. With --days
        // 30 and today D, To is D+1 and From is D-29, covering 30 days.
        query.To = ReadDateOption("--to", c->to).value_or(TodayDate() + 1);
        query.From = query.To - c->days;
        // The store is opened only for reading here.
        RankStore store(context.ProgramDirectory());
        OpenStoreForReadingOrThrow(store);
        PrintCompetitors(LoadCompetitors(store.Analysis(), query), query);
    });

    auto* explain = app.add_subcommand("explain", "Why the seller's goods moved in a run");
    auto e = std::make_shared<ShelfOptions>();
    AddCommon(*explain, *e);
    explain->add_option("--run", e->run, "The run (its Idx in `runs`); default: the keyword's "
                                         "newest complete run");
    explain->callback([e, &context] {
        const std::string keyword = KeywordOf(*e);
        const std::string dir = context.ProgramDirectory();
        const Settings settings = LoadSettings(dir);
        RankStore store(dir);
        OpenStoreForReadingOrThrow(store);
        SqliteDb& db = store.Analysis();
        // A --run that was not found is a usage error. With no --run, finding nothing is only a
        // stderr note, and the exit code stays 0.
        const auto run = RunToExplain(db, *e, keyword);
        if (!run) {
            if (e->run != 0) {
                throw UsageError("no run " + std::to_string(e->run) + " of keyword \"" + keyword +
                                 "\" in the run log");
            }
            std::cerr << "no complete run of \"" << keyword << "\" to explain\n";
            return;
        }
        // A run picked by --run can be incomplete; this is told on stderr and nothing is printed
        // to stdout.
        if (!run->Complete()) {
            std::cerr << "run " << run->Idx << " is not complete: its changes were never "
                         "reported\n";
            return;
        }
        const TRunChanges changes = ChangesOfRun(db, *run, settings.RankDrop);
        std::vector<TMoveExplained> explained;
        // Moves are explained only when the run has a previous run to compare with; otherwise
        // explained stays empty and only the summary line follows, with PrevRun null.
        if (changes.Previous)
            explained = ExplainMoves(db, *changes.Previous, changes.Shown(), changes.Moves);
        // One line per moved good. A GoodIdx above 0 means it is still on the pages read ("fall");
        // otherwise it is "dropped" and GoodIdx is null. changes.Previous is set whenever this
        // loop runs.
        for (const auto& m : explained) {
            std::vector<JsonLine> reasons;
            for (const auto& r : m.Reasons) reasons.push_back(MoveReasonJson(r));
            std::cout << JsonLine()
                             .Add("Run", run->Idx)
                             .Add("PrevRun", changes.Previous->Idx)
                             .Add("ShownRun", changes.Shown().Idx)
                             .Add("Time", DateTimeToText(run->StartTime))
                             .Add("GoodId", m.Move.GoodId)
                             .Add("GoodName", m.Move.GoodName)
                             .Add("Change", m.Move.GoodIdx > 0 ? "fall" : "dropped")
                             .Add("PrevGoodIdx", static_cast<std::int64_t>(m.Move.PrevGoodIdx))
                             .Add("GoodIdx", m.Move.GoodIdx > 0
                                                 ? std::optional<std::int64_t>(m.Move.GoodIdx)
                                                 : std::nullopt)
                             .Add("Confirmed", changes.Confirming.has_value())
                             .Add("Shelf", m.Shelf)
                             .Add("Reasons", reasons)
                             .Add("Text", ReasonsLine({m}))
                             .Str()
                      << '\n';
            std::cout.flush();
        }
        // The summary line is always printed last; Changes counts the lines written above it.
        std::cout << JsonLine()
                         .Add("Run", run->Idx)
                         .Add("PrevRun", changes.Previous
                                             ? std::optional<std::int64_t>(changes.Previous->Idx)
                                             : std::nullopt)
                         .Add("ConfirmingRun",
                              changes.Confirming
                                  ? std::optional<std::int64_t>(changes.Confirming->Idx)
                                  : std::nullopt)
                         .Add("Changes", static_cast<std::int64_t>(explained.size()))
                         .Str()
                  << '\n';
    });
}

} // namespace sorvex::cli
