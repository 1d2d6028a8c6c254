// sorvex-cli shelf: every entry of every page the searches of one keyword read.
#include "cli/cli_context.h"
#include "cli/input_checks.h"
#include "cli/open_store.h"
#include "core/history/result_format.h"
#include "core/history/shelf_query.h"
#include "core/store/rank_store.h"
#include "core/support/text.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

#include <unistd.h>

namespace sorvex::cli {
namespace {

// The options of one shelf call; runGiven records whether --run appeared at all, since run keeps
// its 0 default when it did not, and a given 0 must still be refused.
struct ShelfOptions {
    std::string keyword;
    bool runGiven = false;
    std::int64_t run = 0;
    std::string from;
    std::string to;
    std::string format = "json";
};

// Turns the options into a query or throws UsageError before anything is opened; --run and a date
// range are alternatives, and that conflict is checked before the dates are read.
TShelfQuery Query(const ShelfOptions& o) {
    RequireUtf8Text(o.keyword, "--keyword");
    TShelfQuery query;
    // Keywords are stored as the keyword boxes save them: trimmed, ASCII letters lower.
    query.KeyWord = LowerAscii(Trim(o.keyword));
    // A keyword of only spaces trims to empty and is refused here instead of matching nothing.
    if (query.KeyWord.empty()) throw UsageError("--keyword must not be empty");
    if (o.runGiven) {
        if (!o.from.empty() || !o.to.empty())
            throw UsageError("--run and --from/--to exclude each other");
        if (o.run < 1) throw UsageError("--run must be a run number: " + std::to_string(o.run));
        query.Run = o.run;
    }
    query.From = ReadDateOption("--from", o.from);
    query.To = ReadDateOption("--to", o.to);
    // Checked only when both ends are given; with an exclusive end, the same date twice would
    // select no day at all, so it is refused.
    if (query.From && query.To && !(*query.From < *query.To))
        throw UsageError("--from must be before --to (the end date is exclusive): " + o.from + " " +
                         o.to);
    return query;
}

// Streams the matching rows to stdout in the chosen format; json and table output end with the
// number of rows written, csv output has no closing line.
void Print(SqliteDb& db, const TShelfQuery& query, const std::string& format) {
    // Whole blocks to a pipe or a file; the first rows still go out as soon as they are read.
    static char buffer[1 << 16];
    // Full buffering only when stdout is not a terminal; the buffer is static because stdout keeps
    // using it after Print returns.
    if (isatty(fileno(stdout)) == 0) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::ostream& out = std::cout;
    std::int64_t count = 0;
    // Counts each written row and flushes once, after the first, so a reader of a pipe sees output
    // before the block fills.
    const auto flushFirst = [&] {
        if (++count == 1) out.flush();
    };
    if (format == "csv") {
        out << CsvLine(ShelfFields());
        ReadShelf(db, query, [&](const TShelfRow& row) {
            auto texts = ShelfTexts(row);
            // Only the second field is rewritten, by CsvDateTimeText, before the line is written.
            texts[1] = CsvDateTimeText(texts[1]);
            out << CsvLine(texts);
            flushFirst();
        });
    } else if (format == "table") {
        // A first pass measures the columns, the second writes them; one snapshot for both.
        SqliteTransaction snapshot(db);
        std::vector<size_t> widths = AlignedTitleWidths(ShelfFields());
        ReadShelf(db, query,
                  [&](const TShelfRow& row) { WidenAlignedTexts(widths, ShelfTexts(row)); });
        WriteAlignedTexts(out, widths, ShelfFields());
        ReadShelf(db, query, [&](const TShelfRow& row) {
            WriteAlignedTexts(out, widths, ShelfTexts(row));
            flushFirst();
        });
        out << "记录数: " << count << '\n';
    } else {
        ReadShelf(db, query, [&](const TShelfRow& row) {
            out << ShelfJsonLine(row) << '\n';
            flushFirst();
        });
        // A closing object, for example {"RecordCount":3} after three rows; zero rows give only
        // {"RecordCount":0}.
        out << "{\"RecordCount\":" << count << "}\n";
    }
    out.flush();
}

} // namespace

void RegisterShelfCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand(
        "shelf", "Every entry of every page the searches of a keyword read, search by search");
    auto o = std::make_shared<ShelfOptions>();
    cmd->add_option("--keyword", o->keyword, "Keyword")->required();
    auto* run = cmd->add_option("--run", o->run, "Only this search (the Idx of `runs`)");
    cmd->add_option("--from", o->from, "Searches started on or after this date (YYYY-MM-DD)");
    cmd->add_option("--to", o->to, "Searches started before this date (YYYY-MM-DD, exclusive)");
    cmd->add_option("--format", o->format, "Output: json (default), csv or table")
        ->check(CLI::IsMember({"json", "csv", "table"}));
    cmd->callback([o, run, &context] {
        // The run field alone cannot tell an absent --run from --run 0, so the option's count
        // decides.
        o->runGiven = run->count() > 0;
        const TShelfQuery query = Query(*o);
        RankStore store(context.ProgramDirectory());
        OpenStoreForReadingOrThrow(store);
        // The query is built first, so a usage error is raised before the store is opened for
        // reading.
        Print(store.Analysis(), query, o->format);
    });
}

} // namespace sorvex::cli
