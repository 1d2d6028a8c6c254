// The page parser on arbitrary bytes, taken as a search takes a fetched page
// (ResultPageText: NUL cut, declared charset, GBK, UTF-8, CR LF lines), the cut of the
// page-config object, the JSON walk and every per-entry conversion, with the summary
// and the result-list rule behind it. The fast decoding and cutting paths must give exactly
// what the plain codec and the regular expression give.
#include "core/net/body_text.h"
#include "core/parse/page_parser.h"
#include "core/parse/page_text.h"
#include "core/support/gbk.h"
#include "core/support/regex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace sorvex;

class CheckingRecorder final : public EntryRecorder {
public:
    void RecordEntry(const TGoodInfo& info) override {
        // What every handed-on record promises.
        if (info.GoodUrl.empty() || info.GoodIdx < 1 || info.PageIdx < 1) __builtin_trap();
        if (info.SaleCount.empty() ||
            info.SaleCount.find_first_not_of("0123456789") != std::string::npos) {
            __builtin_trap();
        }
    }
};

struct Outcome {
    bool read = false;
    PageProblem problem = PageProblem::None;
    std::int32_t goods = 0;
    std::size_t rows = 0;
    bool operator==(const Outcome&) const = default;
};

void ParseOnce(std::string_view body, std::string_view charset, bool allNames) {
    PlainParserHost host;
    host.state.RunUserName = "ShopA";
    host.state.CurPage = 1;
    host.options.allWangWang = allNames;
    host.options.userNames = {"shopa", "\xE5\xBA\x97"};
    TCountInfo count;
    TLinkInfo link;
    CheckingRecorder recorder;
    PageParser parser(host, count, link, recorder);
    const bool read = parser.ParsePageBody(body, charset);
    FinishSummary(count);
    if (host.state.TotalPage > 100) __builtin_trap();
    // A page read had a pager of whole numbers in their ranges.
    if (read && (host.state.TotalPage < 1 || host.state.PageSize < 1 || host.state.PageSize > 200))
        __builtin_trap();
    if (!read && parser.LastCheck().problem == PageProblem::None) __builtin_trap();
    // A body reads as the text the fetcher makes of it.
    PlainParserHost textHost;
    textHost.state.RunUserName = host.state.RunUserName;
    textHost.state.CurPage = 1;
    textHost.options = host.options;
    TCountInfo textCount;
    TLinkInfo textLink;
    CheckingRecorder textRecorder;
    PageParser textParser(textHost, textCount, textLink, textRecorder);
    const bool textRead = textParser.ParsePage(ResultPageText(body, charset));
    const Outcome fromBody{read, parser.LastCheck().problem, host.state.RunGoodCount,
                           host.list.rows.size()};
    const Outcome fromText{textRead, textParser.LastCheck().problem, textHost.state.RunGoodCount,
                           textHost.list.rows.size()};
    if (!(fromBody == fromText)) __builtin_trap();
}

} // namespace

void CheckFastPaths(std::string_view body) {
    // Valid GBK reads the same through the lenient and the strict decoding.
    if (const auto whole = GbkToUtf8Strict(body); whole && *whole != GbkToUtf8(body)) {
        __builtin_trap();
    }
    for (const char* charset : {"", "gbk", "utf-8"}) {
        const std::string chosen = *charset ? std::string(charset) : DeclaredCharset(body);
        const std::string text = DecodePageBody(body, charset);
        if (text != DecodeToUtf8(body, chosen)) __builtin_trap();
        if (CutPageConfig(text) != MatchFirstGroup("(?i)g_page_config = ({.*?});", text)) {
            __builtin_trap();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    CheckFastPaths(body);
    ParseOnce(body, "", size % 2 == 0);
    ParseOnce(body, "utf-8", size % 2 != 0);
    (void)CountFromText("(?i)([0-9\\.]{1,})人付款", body);
    return 0;
}
