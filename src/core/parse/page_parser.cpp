#include "core/parse/page_parser.h"

#include "core/net/body_text.h"
#include "core/parse/page_text.h"
#include "core/support/regex.h"
#include "core/support/text.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>

namespace sorvex {
namespace {

const char* const kSalesPattern = "(?i)([0-9\\.]{1,})人付款";
constexpr std::int32_t kDefaultPageSize = 44;
constexpr std::int32_t kMaxTotalPage = 100;

// A page whose object does not have the expected shape.
class PageShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Run counters wrap like the 32-bit integers they are instead of overflowing.
std::int32_t AddWrapping(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A whole text read as a finite decimal number.
bool ReadDouble(std::string_view text, double& value) {
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A value as text: strings as they are (escapes undone), numbers in decimal; a missing
// key or null reads as empty text.
std::string ValueText(simdjson::dom::element value) {
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
    case Type::STRING:
        return std::string(value.get_string().value_unsafe());
    case Type::INT64:
        return std::to_string(value.get_int64().value_unsafe());
    case Type::UINT64:
        return std::to_string(value.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return NumberText(value.get_double().value_unsafe());
    case Type::BOOL:
        return value.get_bool().value_unsafe() ? "true" : "false";
    case Type::NULL_VALUE:
        return std::string();
    case Type::ARRAY:
    case Type::OBJECT:
        return simdjson::minify(value);
    }
    return std::string();
}

std::string KeyText(simdjson::dom::object object, std::string_view key) {
    simdjson::dom::element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::string();
    return ValueText(value);
}

double KeyPrice(simdjson::dom::object object, std::string_view key) {
    simdjson::dom::element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS) return 0;
    double price = 0;
    switch (value.type()) {
    case simdjson::dom::element_type::DOUBLE:
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
        return value.get_double().value_unsafe();
    case simdjson::dom::element_type::STRING:
        return ReadDouble(value.get_string().value_unsafe(), price) ? price : 0;
    default:
        return 0;
    }
}

// One step down a path where an object must be.
simdjson::dom::object Step(simdjson::dom::object object, std::string_view key) {
    simdjson::dom::object child;
    if (object.at_key(key).get_object().get(child) != simdjson::SUCCESS) {
        throw PageShapeError("no object at \"" + std::string(key) + "\"");
    }
    return child;
}

simdjson::dom::object Path(simdjson::dom::object root, std::string_view a, std::string_view b,
                           std::string_view c) {
    return Step(Step(Step(root, a), b), c);
}

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// Whether a JSON number token fits a 64-bit integer (whole numbers) or a finite double.
bool NumberFits(std::string_view token) {
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (token.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t signedValue = 0;
        if (std::from_chars(first, last, signedValue).ec == std::errc()) return true;
        std::uint64_t unsignedValue = 0;
        return std::from_chars(first, last, unsignedValue).ec == std::errc();
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && std::isfinite(value);
}

// The JSON text with every number that fits no number type (an integer beyond 64 bits,
// 1e999) turned into a string of its own text; "" when there is none. Walks the text
// outside strings only, so quoted text is never touched.
std::string QuoteOversizedNumbers(std::string_view json) {
    std::string out;
    bool changed = false;
    out.reserve(json.size() + 16);
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            std::size_t end = i + 1;
            while (end < json.size() && json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, json.size());
            out.append(json.substr(i, end - i));
            i = end;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i + 1;
            while (end < json.size() &&
                   std::string_view("0123456789.eE+-").find(json[end]) != std::string_view::npos) {
                ++end;
            }
            const std::string_view token = json.substr(i, end - i);
            if (NumberFits(token)) {
                out.append(token);
            } else {
                out += '"';
                out.append(token);
                out += '"';
                changed = true;
            }
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return changed ? out : std::string();
}

} // namespace

int CountFromText(std::string_view pattern, std::string_view text) {
    const std::string capture = MatchFirstGroup(pattern, text);
    if (capture.find('.') == std::string::npos) return ToIntDef(capture, 0);
    double value = 0;
    if (!ReadDouble(capture, value)) return 0;
    const double scaled = std::trunc(value * 10000.0);
    // A count that does not fit is as unreadable as one that is not a number.
    if (!(scaled >= std::numeric_limits<std::int32_t>::min() &&
          scaled <= std::numeric_limits<std::int32_t>::max())) {
        return 0;
    }
    return static_cast<int>(scaled);
}

struct PageParser::Impl {
    Impl(PageParserHost& h, TCountInfo& c, TLinkInfo& l, EntryRecorder& r)
        : host(h), count(c), link(l), recorder(r) {}

    PageParserHost& host;
    TCountInfo& count;
    TLinkInfo& link;
    EntryRecorder& recorder;
    simdjson::dom::parser json; // kept between pages so its buffers are reused
    std::exception_ptr recordError; // the recorder's first failure on the current page

    void HandleEntries(simdjson::dom::object root, int capturedSearchType,
                       std::int32_t capturedSort);
    void HandEntryOn(TGoodInfo& info, int capturedSearchType, std::int32_t capturedSort);
    void ReadPager(simdjson::dom::object root);
    void ReadPageSize(simdjson::dom::object root);
};

void PageParser::Impl::HandEntryOn(TGoodInfo& info, int capturedSearchType,
                                   std::int32_t capturedSort) {
    TRunState& state = host.RunState();
    const SearchOptionsView& options = host.SearchOptions();
    info.GoodIdx = state.RunGoodCount;
    info.SearchId = 0; // no search-run rows are kept
    info.PageIdx = state.CurPage;
    info.Category = options.CategoryText();
    info.LocType = Trim(options.LocText());
    info.KeyWord = state.RunKeyWord;
    info.BucketID = state.BucketIdText;
    info.BucketCell = state.BucketCellText;
    info.SaleCount = std::to_string(CountFromText(kSalesPattern, info.SaleCount));
    info.SearchType = InRange(options.SearchTypeIndex(), 0, 3) ? capturedSearchType : 0;
    info.SortType = InRange(options.SortTypeIndex(), 0, 5) ? capturedSort : 0;

    AccumulateEntry(count, link, info, state);
    if (!recordError) {
        try {
            recorder.RecordEntry(info);
        } catch (...) {
            // The rest of the page still counts; the caller learns of it after the page.
            recordError = std::current_exception();
        }
    }
    AddListRow(info, state, options, host.ResultList());
}

void PageParser::Impl::HandleEntries(simdjson::dom::object root, int capturedSearchType,
                                     std::int32_t capturedSort) {
    const simdjson::dom::object data = Path(root, "mods", "itemlist", "data");
    simdjson::dom::array auctions;
    if (data.at_key("auctions").get_array().get(auctions) != simdjson::SUCCESS) return;
    for (simdjson::dom::element item : auctions) {
        TRunState& state = host.RunState();
        // Every element takes a rank, also one that is not handed on.
        state.RunGoodCount = AddWrapping(state.RunGoodCount, 1);
        TGoodInfo info;
        simdjson::dom::object entry;
        if (item.get_object().get(entry) != simdjson::SUCCESS) {
            throw PageShapeError("an entry is not an object");
        }
        info.GoodUrl = KeyText(entry, "detail_url");
        info.GoodName = KeyText(entry, "raw_title");
        info.PicUrl = KeyText(entry, "pic_url");
        info.SaleCount = KeyText(entry, "view_sales");
        info.Address = KeyText(entry, "item_loc");
        info.UserName = KeyText(entry, "nick");
        info.GoodId = KeyText(entry, "nid");
        info.Price = KeyPrice(entry, "view_price");
        if (!info.GoodUrl.empty()) HandEntryOn(info, capturedSearchType, capturedSort);
        host.pump();
    }
}

void PageParser::Impl::ReadPager(simdjson::dom::object root) {
    const simdjson::dom::object pager = Path(root, "mods", "pager", "data");
    TRunState& state = host.RunState();
    state.TotalPage = ToIntDef(KeyText(pager, "totalPage"), 1);
    state.PageSize = ToIntDef(KeyText(pager, "pageSize"), 1);
    if (state.TotalPage > kMaxTotalPage) state.TotalPage = kMaxTotalPage;
}

// The page's size before its entries are handed on, so that each list row knows the size
// of its own page; a page without a pager keeps the default.
void PageParser::Impl::ReadPageSize(simdjson::dom::object root) {
    simdjson::dom::object pager;
    if (root.at_pointer("/mods/pager/data").get_object().get(pager) != simdjson::SUCCESS) return;
    host.RunState().PageSize = ToIntDef(KeyText(pager, "pageSize"), 1);
}

PageParser::PageParser(PageParserHost& host, TCountInfo& count, TLinkInfo& link,
                       EntryRecorder& recorder)
    : impl_(std::make_unique<Impl>(host, count, link, recorder)) {}

PageParser::~PageParser() = default;

bool PageParser::ParsePageBody(std::string_view body, std::string_view responseCharset) {
    return ParsePage(ResultPageText(body, responseCharset));
}

bool PageParser::ParsePage(std::string_view pageText) {
    TRunState& state = impl_->host.RunState();
    const int capturedSearchType = impl_->host.SearchOptions().SearchTypeIndex();
    const std::int32_t capturedSort = state.SortIndex;
    const std::string config = CutPageConfig(pageText);
    state.PageSize = kDefaultPageSize;

    simdjson::dom::element rootValue;
    simdjson::dom::object root;
    auto parsed = config.empty() ? simdjson::EMPTY
                                 : impl_->json.parse(config.data(), config.size()).get(rootValue);
    std::string lenient;
    if (parsed == simdjson::NUMBER_ERROR) {
        // One oversized number must not cost the page: read it as the text it is.
        lenient = QuoteOversizedNumbers(config);
        if (!lenient.empty())
            parsed = impl_->json.parse(lenient.data(), lenient.size()).get(rootValue);
    }
    if (parsed != simdjson::SUCCESS || rootValue.get_object().get(root) != simdjson::SUCCESS) {
        // Ranks on the next page go on as if this one had shown a full page.
        state.RunGoodCount = AddWrapping(state.RunGoodCount, state.PageSize);
        return false;
    }
    bool read = true;
    impl_->recordError = nullptr;
    impl_->ReadPageSize(root);
    try {
        impl_->HandleEntries(root, capturedSearchType, capturedSort);
        impl_->ReadPager(root);
    } catch (const PageShapeError&) {
        // What was handed on stays; the rest of the page is dropped.
        read = false;
    }
    if (impl_->recordError) {
        auto error = impl_->recordError;
        impl_->recordError = nullptr;
        std::rethrow_exception(error);
    }
    return read;
}

} // namespace sorvex
