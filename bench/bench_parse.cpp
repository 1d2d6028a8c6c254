// Reading a real result page (decode, cut, JSON, every entry through the summary and the
// result-list rule) and storing a page of own sightings in one transaction.
#include "core/net/body_text.h"
#include "core/parse/page_parser.h"
#include "core/parse/page_text.h"
#include "core/parse/rank_recorder.h"
#include "core/support/gbk.h"
#include "core/support/regex.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sorvex;

class CountingRecorder final : public EntryRecorder {
public:
    void RecordEntry(const TGoodInfo&) override { ++records; }
    int records = 0;
};

std::string RealPage(const std::string& name) {
    return test::ReadWholeFile(test::TestDataPath("real-pages/" + name));
}

// The whole page: decode, cut, JSON, records, summary, and a row for every entry.
void BM_ParsePage(benchmark::State& state, const std::string& name) {
    const std::string body = RealPage(name);
    PlainParserHost host;
    host.state.RunUserName = "ShopA";
    host.state.CurPage = 1;
    host.options.showPeers = true;
    TCountInfo count;
    TLinkInfo link;
    CountingRecorder recorder;
    PageParser parser(host, count, link, recorder);
    for (auto _ : state) {
        host.state.RunGoodCount = 0;
        host.list.rows.clear();
        parser.StartKeyword(); // the same page again is no repeat of a page of this keyword
        parser.ParsePageBody(body, "");
        benchmark::DoNotOptimize(host.list.rows.data());
    }
    state.counters["entries"] = static_cast<double>(host.list.rows.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_DecodeBody(benchmark::State& state, const std::string& name) {
    const std::string body = RealPage(name);
    for (auto _ : state) {
        std::string text = DecodePageBody(body, "");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_CutPageConfig(benchmark::State& state, const std::string& name) {
    const std::string text = DecodePageBody(RealPage(name), "");
    for (auto _ : state) {
        const std::string_view config = CutPageConfig(text);
        benchmark::DoNotOptimize(config.data());
    }
}

// The same cut by the regular expression, for comparison.
void BM_CutPageConfigRegex(benchmark::State& state, const std::string& name) {
    const std::string text = DecodePageBody(RealPage(name), "");
    for (auto _ : state) {
        std::string config = MatchFirstGroup("(?i)g_page_config = ({.*?});", text);
        benchmark::DoNotOptimize(config.data());
    }
}

// The texts a sighting binds as GBK (title, place, keyword, category, location type, IM
// name), encoded as the recorder encodes them.
void BM_EncodeSightingTexts(benchmark::State& state) {
    const std::string texts[] = {"2018夏季新款男装短袖T恤 纯棉圆领宽松潮流 17", "福建 泉州", "连衣裙",
                                 "全部", "所在地", "ShopA旗舰店"};
    for (auto _ : state) {
        for (const auto& text : texts) {
            std::string gbk = Utf8ToGbk(text);
            benchmark::DoNotOptimize(gbk.data());
        }
    }
}
BENCHMARK(BM_EncodeSightingTexts)->Unit(benchmark::kNanosecond);

// 44 own entries inserted and committed, as one page of a search is; with range(0) == 0
// the commit is left out (the rows go into one long transaction, as during a search).
void BM_Record44InTransaction(benchmark::State& state) {
    const bool commit = state.range(0) != 0;
    test::TempDir dir;
    RankStore store(dir.path());
    if (!store.OpenRankStore()) {
        state.SkipWithError(store.OpenError().c_str());
        return;
    }
    TRunState run;
    run.RunUserName = "ShopA";
    run.RunKeyWord = "连衣裙";
    PlainSearchOptions options;
    RankRecorder recorder(store, run, options);
    std::vector<TGoodInfo> page(44);
    for (int i = 0; i < 44; ++i) {
        TGoodInfo& info = page[i];
        info.GoodIdx = i + 1;
        info.PageIdx = 1;
        info.UserName = "ShopA";
        info.KeyWord = run.RunKeyWord;
        info.SaleCount = "1586";
        info.GoodId = std::to_string(520000000000LL + i);
        info.GoodName = "2018夏季新款男装短袖T恤 纯棉圆领宽松潮流 " + std::to_string(i);
        info.GoodUrl = "//detail.tmall.com/item.htm?id=" + info.GoodId;
        info.PicUrl = "//g-search1.alicdn.com/img/bao/uploaded/i4/TB1x.jpg";
        info.Price = 68.0;
        info.Address = "福建 泉州";
        info.Category = "全部";
        info.LocType = "所在地";
        info.BucketID = "3";
        info.BucketCell = "79";
    }
    std::optional<SqliteTransaction> outer;
    if (!commit) outer.emplace(store.Recording());
    for (auto _ : state) {
        std::optional<SqliteTransaction> inner;
        if (commit) inner.emplace(store.Recording());
        for (const auto& info : page)
            recorder.RecordEntry(info);
        if (inner) inner->Commit();
    }
    if (outer) outer->Commit();
    state.counters["rows"] = benchmark::Counter(static_cast<double>(state.iterations() * 44),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Record44InTransaction)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

const char* const kPages[] = {
    "2014-mainsrp-48-gbk.html",  "2014-mainsrp-48-utf8.html",  "2017-mainsrp-p4p-activity-gbk.html",
    "2018-mainsrp-p4p-gbk.html", "2018-mainsrp-p4p-utf8.html",
};

const bool kRegistered = [] {
    for (const char* page : kPages) {
        benchmark::RegisterBenchmark((std::string("BM_ParsePage/") + page).c_str(), BM_ParsePage,
                                     std::string(page))
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* page : {"2018-mainsrp-p4p-gbk.html", "2018-mainsrp-p4p-utf8.html"}) {
        benchmark::RegisterBenchmark((std::string("BM_DecodeBody/") + page).c_str(), BM_DecodeBody,
                                     std::string(page))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_CutPageConfig/") + page).c_str(),
                                     BM_CutPageConfig, std::string(page))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_CutPageConfigRegex/") + page).c_str(),
                                     BM_CutPageConfigRegex, std::string(page))
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
