// sorvex-cli parse FILE: the page parser on one saved result page, with the run state and
// the search boxes given as options; one JSON line per record it hands on, then the run
// state after the page. --record stores the own entries as a search does.
#include "cli/cli_context.h"
#include "cli/open_store.h"
#include "cli/search_box_options.h"
#include "core/net/fetcher.h"
#include "core/parse/entry_owner.h"
#include "core/parse/page_parser.h"
#include "core/parse/rank_recorder.h"
#include "core/search/keyword_list.h"
#include "core/store/rank_store.h"
#include "core/support/json_line.h"
#include "core/support/text.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

namespace sorvex::cli {
namespace {

struct ParseOptions {
    std::string file;
    std::string user;
    std::string keyword;
    int page = 1;
    int runGoodCount = 0;
    SearchBoxOptions boxes;
    std::string charset;
    bool record = false;
};

std::string JsonNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Every TGoodInfo field, in field order, under its own name.
JsonLine RecordLine(const TGoodInfo& g) {
    JsonLine line;
    line.Add("GoodIdx", g.GoodIdx).Add("SearchId", g.SearchId).Add("PageIdx", g.PageIdx);
    line.Add("UserName", g.UserName).Add("KeyWord", g.KeyWord).Add("SaleCount", g.SaleCount);
    line.Add("GoodId", g.GoodId).Add("GoodName", g.GoodName).Add("GoodUrl", g.GoodUrl);
    line.Add("PicUrl", g.PicUrl).Raw("Price", JsonNumber(g.Price)).Add("Address", g.Address);
    line.Add("Category", g.Category).Add("SearchType", g.SearchType).Add("SortType", g.SortType);
    line.Add("LocType", g.LocType).Add("DsrScore", g.DsrScore).Add("GoodCat", g.GoodCat);
    line.Add("MainCat", g.MainCat).Add("ShopName", g.ShopName).Add("ShopUrl", g.ShopUrl);
    line.Add("Credit", g.Credit).Add("ShopComm", g.ShopComm).Add("DscrScore", g.DscrScore);
    line.Add("DscrRatio", g.DscrRatio).Add("SrvScore", g.SrvScore).Add("SrvRatio", g.SrvRatio);
    line.Add("SpdScore", g.SpdScore).Add("SpdRatio", g.SpdRatio).Add("LngScore", g.LngScore);
    line.Add("LngRatio", g.LngRatio).Add("ArrivalScore", g.ArrivalScore);
    line.Add("ArrivalRatio", g.ArrivalRatio).Raw("ListTime", JsonNumber(g.ListTime));
    line.Raw("CreateTime", JsonNumber(g.CreateTime)).Raw("LeftTime", JsonNumber(g.LeftTime));
    line.Add("ViewCount", g.ViewCount).Add("CollectCount", g.CollectCount);
    line.Add("AllSaleCount", g.AllSaleCount).Add("BucketID", g.BucketID);
    line.Add("BucketCell", g.BucketCell).Add("Sponsored", g.Sponsored);
    line.Add("SaleCountRead", g.SaleCountRead);
    return line;
}

// Prints each record the parser hands on, then lets the real recorder store it.
class PrintingRecorder final : public EntryRecorder {
public:
    PrintingRecorder(const PlainParserHost& host, EntryRecorder* store)
        : host_(host), store_(store) {}
    void RecordEntry(const TGoodInfo& info) override {
        std::cout << RecordLine(info)
                         .Add("Own", IsOwnEntry(info, host_.state, host_.options))
                         .Add("Listed", IsListed(info, host_.state, host_.options))
                         .Str()
                  << '\n';
        if (store_) store_->RecordEntry(info);
    }

private:
    const PlainParserHost& host_;
    EntryRecorder* store_;
};

// At most what a search would take from the marketplace for one page: a larger input
// (a device such as /dev/zero, a pipe that never ends) is refused, never read whole.
std::string ReadPageBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxBodyBytes) {
            throw UsageError(path + " is larger than a page may be (" +
                             std::to_string(kMaxBodyBytes) + " bytes): nothing parsed");
        }
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return bytes;
}

void RunParse(CliContext& context, const ParseOptions& o) {
    const std::string body = ReadPageBytes(o.file);

    PlainParserHost host;
    host.state.RunUserName = Trim(o.user);
    host.state.RunKeyWord = Trim(o.keyword);
    host.state.CurPage = o.page;
    host.state.RunGoodCount = o.runGoodCount;
    o.boxes.ApplyTo(host.options, host.state);

    // The store is opened only when it is needed, so a plain parse leaves no file behind.
    std::optional<RankStore> store;
    const std::string dir = context.ProgramDirectory();
    if (o.record || (o.boxes.allUsers && std::filesystem::exists(dir + RankStore::kFileName))) {
        store.emplace(dir);
        OpenStoreOrThrow(*store);
    }
    if (o.boxes.allUsers && store) {
        MemoryKeywordView view;
        TRunState listState;
        KeywordList keywords(*store, view, listState);
        keywords.LoadKeywordList();
        host.options.userNames = keywords.AllUserNames();
    }

    std::optional<RankRecorder> rankRecorder;
    if (o.record) rankRecorder.emplace(*store, host.state, host.options);
    PrintingRecorder recorder(host, rankRecorder ? &*rankRecorder : nullptr);
    TCountInfo count;
    TLinkInfo link;
    ResetSummary(count, link, host.state.RunKeyWord);
    PageParser parser(host, count, link, recorder);

    // A store that fails half-way stores none of the page's entries. A page of an odd shape
    // keeps what was handed on before the odd part, as a search keeps it.
    std::optional<SqliteTransaction> transaction;
    if (o.record) transaction.emplace(store->Recording());
    const bool read = parser.ParsePageBody(body, o.charset);
    if (transaction) transaction->Commit();
    std::cout << JsonLine()
                     .Add("TotalPage", host.state.TotalPage)
                     .Add("PageSize", host.state.PageSize)
                     .Add("RunGoodCount", host.state.RunGoodCount)
                     .Str()
              << '\n';
    if (!read) {
        // A search counts such a page as not read; so does this command, and says why.
        std::cerr << "page data not read: " << parser.LastCheck().detail << "\n";
        context.exitCode = 1;
    }
}

} // namespace

void RegisterParseCommand(CLI::App& app, CliContext& context) {
    auto options = std::make_shared<ParseOptions>();
    auto* cmd = app.add_subcommand("parse", "Run the page parser on one saved result page");
    cmd->add_option("file", options->file, "The saved page (raw bytes)")
        ->required()
        ->check(CLI::ExistingFile); // /dev/stdin reads the page from stdin
    cmd->add_option("--user", options->user, "IM name of the run (RunUserName)");
    cmd->add_option("--keyword", options->keyword, "Keyword of the run (RunKeyWord)");
    cmd->add_option("--page", options->page, "Page number (CurPage)")
        ->check(CLI::Range(1, INT_MAX));
    cmd->add_option("--run-good-count", options->runGoodCount,
                    "Entries counted on earlier pages (RunGoodCount)")
        ->check(CLI::Range(0, INT_MAX));
    options->boxes.Register(*cmd);
    cmd->add_option("--charset", options->charset,
                    "Charset of the bytes; default: the page's declaration, else GBK")
        ->check(CLI::IsMember({"gbk", "utf-8"}, CLI::ignore_case));
    cmd->add_flag("--record", options->record, "Store the own entries in the database");
    cmd->callback([options, &context] { RunParse(context, *options); });
}

} // namespace sorvex::cli
