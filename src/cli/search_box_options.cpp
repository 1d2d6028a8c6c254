/*
 * Declares the shared search-box options on a CLI11 subcommand and later copies their values into
 * the parser's options and the run state. Register must run before parsing so that the fields hold
 * the parsed values when ApplyTo reads them.
 */
#include "cli/search_box_options.h"

#include "core/parse/search_options_view.h"
#include "core/run/run_state.h"

#include <CLI/CLI.hpp>

namespace sorvex::cli {

void SearchBoxOptions::Register(CLI::App& cmd) {
    cmd.add_flag("--all-users", allUsers, "采集全部旺旺: every monitored IM name counts as own");
    cmd.add_flag("--show-all", showAll, "搜索时显示同行: list every entry");
    // CLI11 refuses values outside 0..3 at parse time, so ApplyTo never copies an out-of-range
    // index.
    cmd.add_option("--search-type", searchType, "0 所有宝贝, 1 天猫, 2 二手, 3 商城搜索")
        ->check(CLI::Range(0, 3));
    cmd.add_option("--sort", sort, "0 综合 .. 5 价格↑ (stored with each sighting)")
        ->check(CLI::Range(0, 5));
    cmd.add_option("--loc", loc, "Location box text (stored with each sighting)");
    cmd.add_option("--category", category, "Category box text (stored with each sighting)");
}

void SearchBoxOptions::ApplyTo(PlainSearchOptions& options, TRunState& state) const {
    options.searchTypeIndex = searchType;
    options.sortTypeIndex = sort;
    options.loc = loc;
    options.category = category;
    options.showPeers = showAll;
    options.allWangWang = allUsers;
    // The sort index goes to the run state as well as the parser options, so both read the same
    // button.
    state.SortIndex = sort;
}

} // namespace sorvex::cli
