// sorvex-cli url pages|keyword: the search addresses the program builds, for checking
// them without a run.
#include "cli/cli_context.h"
#include "cli/open_store.h"
#include "core/platform/settings.h"
#include "core/search/keyword_list.h"
#include "core/search/search_url.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace sorvex::cli {

namespace {

// One options object serves both subcommands; only one of them runs, so shared fields such as
// keyword, search type and date do not clash.
struct UrlOptions {
    std::string keyword;
    int searchType = 0;
    std::string bucket = "3"; // what every run sends while the bucket box is hidden
    int pageSize = 44;        // the page layout's entries per page
    int totalPage = 100;      // the count a run starts with
    int pageLimit = 100;
    std::string date;         // YYYYMMDD; empty = today
    // Used only by url keyword, where it is required.
    int page = 0;
    int keywordPageSize = 0;  // start-up value; the builder makes it 40
};

// Empty gives today; exactly eight digits are split into YYYY-MM-DD and parsed, and anything else,
// or eight digits that do not parse as a date, is a usage error naming the text.
TDateTime DateOption(const std::string& text) {
    if (text.empty()) return TodayDate();
    const bool digits = text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        const auto date = TextToDateTime(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" +
                                         text.substr(6, 2));
        if (date) return *date;
    }
    throw UsageError("--date must be a date written YYYYMMDD, not \"" + text + "\"");
}

// Gathers what every address depends on: the host from the directory's settings, the search type
// and the date; the settings are read again on each call.
SearchAddressContext ContextFor(const CliContext& context, const UrlOptions& options) {
    SearchAddressContext address;
    address.host = LoadSettings(context.ProgramDirectory()).SearchHost;
    address.searchType = options.searchType;
    address.today = DateOption(options.date);
    return address;
}

// Prints a run's result-page addresses without opening the store, from a state seeded the way a
// run seeds it.
void PrintPages(const CliContext& context, const UrlOptions& options) {
    const auto address = ContextFor(context, options);
    TRunState state;
    state.RunKeyWord = options.keyword;
    state.RequestBucket = options.bucket;
    state.PageSize = options.pageSize;
    state.TotalPage = options.totalPage;
    state.PageLimit = options.pageLimit;
    // The keyword counts as listed: a run only searches listed keywords.
    for (NextSearchUrl(state, address, true); !state.SearchUrl.empty();
         NextSearchUrl(state, address, true)) {
        std::cout << state.SearchUrl << '\n';
    }
}

// Unlike pages, this opens the ranking store, because the address builder is given every keyword
// loaded from it.
void PrintKeywordPage(const CliContext& context, const UrlOptions& options) {
    const auto address = ContextFor(context, options);
    RankStore store(context.ProgramDirectory());
    OpenStoreOrThrow(store);
    MemoryKeywordView view;
    TRunState state;
    KeywordList list(store, view, state);
    list.LoadKeywordList();
    // Set after the list is loaded, from --page-size; 0 is passed on as it stands.
    state.PageSize = options.keywordPageSize;
    std::cout << KeywordPageUrl(options.keyword, options.page, state, address, list.AllKeyWords())
              << '\n';
}

} // namespace

void RegisterUrlCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("url", "Print the search addresses the program builds");
    // Exactly one of pages or keyword must follow url.
    cmd->require_subcommand(1);
    auto options = std::make_shared<UrlOptions>();

    auto* pages = cmd->add_subcommand("pages", "Every result-page address of a run, one a line");
    pages->add_option("--keyword", options->keyword, "Keyword searched")->required();
    // Values outside 0 to 3 are refused by CLI11 before the callback runs.
    pages->add_option("--search-type", options->searchType, "0 所有宝贝, 1 天猫, 2 二手, 3 商城搜索")
        ->check(CLI::Range(0, 3));
    pages->add_option("--bucket", options->bucket, "Result bucket sent (bucket_id)");
    pages->add_option("--page-size", options->pageSize, "Entries per page (offset step)");
    pages->add_option("--total-page", options->totalPage, "Page count the marketplace reports");
    pages->add_option("--page-limit", options->pageLimit, "Page limit of the keyword");
    pages->add_option("--date", options->date, "Date of the initiative piece, YYYYMMDD");
    pages->callback([&context, options] { PrintPages(context, *options); });

    auto* keyword = cmd->add_subcommand("keyword", "The browser address of a keyword's page");
    keyword->add_option("--keyword", options->keyword, "Keyword (must be monitored)")->required();
    // Required; no range check is added here, the help text only names 1 to 99 or 0.
    keyword->add_option("--page", options->page, "Page 1..99, or 0")->required();
    keyword->add_option("--search-type", options->searchType, "0 所有宝贝, 1 天猫, 2 二手, 3 商城搜索")
        ->check(CLI::Range(0, 3));
    keyword->add_option("--page-size", options->keywordPageSize, "Entries per page (0 = 40)");
    keyword->add_option("--date", options->date, "Date of the initiative piece, YYYYMMDD");
    keyword->callback([&context, options] { PrintKeywordPage(context, *options); });
}

} // namespace sorvex::cli
