// sorvex-cli keywords list|add|delete: the monitored pairs, kept exactly as the search
// page keeps them.
#include "cli/cli_context.h"
#include "cli/input_checks.h"
#include "cli/open_store.h"
#include "core/run/run_state.h"
#include "core/search/keyword_list.h"
#include "core/store/rank_store.h"
#include "core/support/json_line.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace sorvex::cli {

namespace {

// One options object serves both add and delete; delete leaves pages at its default.
struct KeywordOptions {
    std::string user;
    std::string keyword;
    std::string pages = "最大值";
};

// Reads KeyWords directly with its own SQL, not through KeywordList, and writes one JSON line per
// row ordered by Idx. OpenStoreOrThrow, unlike the reading-only open, may create or upgrade the
// file.
void ListKeywords(CliContext& context) {
    RankStore store(context.ProgramDirectory());
    OpenStoreOrThrow(store);
    auto st = store.Recording().Prepare(
        "select Idx,UserName,KeyWord,MaxPage,Status from KeyWords order by Idx");
    while (st.Step()) {
        std::cout << JsonLine()
                         .Add("Idx", st.ColumnInt64(0))
                         .Add("UserName", st.ColumnText(1))
                         .Add("KeyWord", st.ColumnText(2))
                         .Add("MaxPage", st.ColumnInt64(3))
                         .Add("Status", st.ColumnInt64(4))
                         .Str()
                  << '\n';
    }
}

// The boxes of the search page holding what the options say.
void FillView(MemoryKeywordView& view, const KeywordOptions& options) {
    // Only the text of the three boxes is set; parsing and checking are left to KeywordList, as on
    // the page.
    view.wangWang.SetText(options.user);
    view.keyWord.SetText(options.keyword);
    view.maxPage.SetText(options.pages);
}

// The keyword list over the store, its boxes filled from the options, as the buttons
// see it.
template <typename Click>
void ClickWithBoxes(CliContext& context, const KeywordOptions& options, Click click) {
    // The boxes are filled after the list is built on the view and before the click, so SavePair
    // and DeletePair read them just as they read the search page's boxes.
    RankStore store(context.ProgramDirectory());
    OpenStoreOrThrow(store);
    MemoryKeywordView view;
    TRunState run;
    KeywordList list(store, view, run);
    FillView(view, options);
    click(list, view);
}

// Checks the texts first. When SavePair refuses the pair, the first message it left in the view
// becomes the usage error.
void AddKeyword(CliContext& context, const KeywordOptions& options) {
    CheckPairTexts(options.user, options.keyword, options.pages);
    ClickWithBoxes(context, options, [](KeywordList& list, MemoryKeywordView& view) {
        if (!list.SavePair()) throw UsageError(view.errors.front());
    });
}

// No trimming or text checks here; DeletePair gets the boxes exactly as typed.
void DeleteKeyword(CliContext& context, const KeywordOptions& options) {
    ClickWithBoxes(context, options,
                   [](KeywordList& list, MemoryKeywordView&) { list.DeletePair(); });
}

} // namespace

void RegisterKeywordsCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("keywords", "List, save or delete monitored pairs");
    cmd->require_subcommand(1);
    // Sharing one object is fine because require_subcommand(1) lets exactly one of list, add and
    // delete run.
    auto options = std::make_shared<KeywordOptions>();

    auto* list = cmd->add_subcommand("list", "Every row of KeyWords, one JSON object a line");
    list->callback([&context] { ListKeywords(context); });

    auto* add = cmd->add_subcommand("add", "Save a pair (trimmed, lower case)");
    add->add_option("--user", options->user, "IM name")->required();
    add->add_option("--keyword", options->keyword, "Keyword")->required();
    add->add_option("--pages", options->pages, "Max-pages box text (default 最大值)");
    add->callback([&context, options] { AddKeyword(context, *options); });

    auto* del = cmd->add_subcommand("delete", "Delete a pair exactly as given");
    del->add_option("--user", options->user, "IM name")->required();
    del->add_option("--keyword", options->keyword, "Keyword")->required();
    del->callback([&context, options] { DeleteKeyword(context, *options); });
}

} // namespace sorvex::cli
