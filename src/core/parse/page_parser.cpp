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
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sorvex {
namespace {

const char* const kSalesPattern = "(?i)([0-9\\.]{1,})人付款";
constexpr std::int32_t kDefaultPageSize = 44;
constexpr std::int32_t kMaxTotalPage = 100;
constexpr std::int32_t kMaxPageSize = 200;
// What a log line shows of an odd value at most.
constexpr std::size_t kShownValueBytes = 40;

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

// The result pages mark a paid placement with "p4p" (1; the ad's address then goes through
// the marketplace's click counter); an organic entry has no such key. A true value in any
// form counts: 1, "1", true.
bool IsSponsoredEntry(simdjson::dom::object entry) {
    simdjson::dom::element value;
    if (entry.at_key("p4p").get(value) != simdjson::SUCCESS) return false;
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return value.get_int64().value_unsafe() != 0;
    case simdjson::dom::element_type::UINT64:
        return value.get_uint64().value_unsafe() != 0;
    case simdjson::dom::element_type::DOUBLE:
        return value.get_double().value_unsafe() != 0;
    case simdjson::dom::element_type::BOOL:
        return value.get_bool().value_unsafe();
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = value.get_string().value_unsafe();
        return !text.empty() && text != "0" && text != "false";
    }
    default:
        return false;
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

// A pager value as a whole number that fits 32 bits: a JSON integer, a number without a
// fraction (44.0) or a text of decimal digits ("12"); nothing for anything else.
std::optional<std::int32_t> WholeNumber(simdjson::dom::element value) {
    constexpr auto kLow = std::numeric_limits<std::int32_t>::min();
    constexpr auto kHigh = std::numeric_limits<std::int32_t>::max();
    std::int64_t whole = 0;
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        whole = value.get_int64().value_unsafe();
        break;
    case simdjson::dom::element_type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        if (!(number >= kLow && number <= kHigh) || std::trunc(number) != number) return {};
        whole = static_cast<std::int64_t>(number);
        break;
    }
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = value.get_string().value_unsafe();
        const auto result = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
            return {};
        break;
    }
    default: // beyond 64 bits, true/false, null, arrays, objects
        return {};
    }
    if (whole < kLow || whole > kHigh) return {};
    return static_cast<std::int32_t>(whole);
}

// One number of the pager, a whole number from least to most; false with why otherwise.
bool PagerNumber(simdjson::dom::object pager, std::string_view key, std::int32_t least,
                 std::int32_t most, std::int32_t& out, std::string& why) {
    simdjson::dom::element value;
    if (pager.at_key(key).get(value) != simdjson::SUCCESS) {
        why = "no " + std::string(key);
        return false;
    }
    const auto number = WholeNumber(value);
    if (!number || *number < least || *number > most) {
        std::string shown = simdjson::minify(value);
        if (shown.size() > kShownValueBytes) shown = shown.substr(0, kShownValueBytes) + "...";
        why = std::string(key) + " is " + shown;
        return false;
    }
    out = *number;
    return true;
}

// FNV-1a over the goods ids of a page's entries, in order.
class GoodsPrint {
public:
    void Add(std::string_view goodId) {
        for (const char c : goodId)
            Mix(static_cast<unsigned char>(c));
        Mix(0x1F);
        any_ = any_ || !goodId.empty();
    }
    // Nothing when no entry had an id: such a page cannot be told from another.
    std::optional<std::uint64_t> Value() const {
        return any_ ? std::optional<std::uint64_t>(hash_) : std::nullopt;
    }

private:
    void Mix(unsigned char byte) {
        hash_ ^= byte;
        hash_ *= 0x100000001B3ULL;
    }
    std::uint64_t hash_ = 0xCBF29CE484222325ULL;
    bool any_ = false;
};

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

std::optional<int> ReadCountFromText(std::string_view pattern, std::string_view text) {
    const std::string capture = MatchFirstGroup(pattern, text);
    if (capture.find('.') == std::string::npos) {
        if (!IsInteger(capture)) return std::nullopt;
        return ToIntDef(capture, 0);
    }
    double value = 0;
    if (!ReadDouble(capture, value)) return std::nullopt;
    const double scaled = std::trunc(value * 10000.0);
    // A count that does not fit is as unreadable as one that is not a number.
    if (!(scaled >= std::numeric_limits<std::int32_t>::min() &&
          scaled <= std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<int>(scaled);
}

int CountFromText(std::string_view pattern, std::string_view text) {
    return ReadCountFromText(pattern, text).value_or(0);
}

struct PageParser::Impl {
    Impl(PageParserHost& h, TCountInfo& c, TLinkInfo& l, EntryRecorder& r)
        : host(h), count(c), link(l), recorder(r) {}

    PageParserHost& host;
    TCountInfo& count;
    TLinkInfo& link;
    EntryRecorder& recorder;
    simdjson::dom::parser json;     // kept between pages so its buffers are reused
    std::string bodyText;           // a body's text and the JSON reader's padding, kept likewise
    std::exception_ptr recordError; // the recorder's first failure on the current page
    PageCheck check;                // why the last page was not read
    // The goods of each page read for the current keyword, and its page number.
    std::vector<std::pair<std::uint64_t, std::int32_t>> pagesSeen;
    std::vector<TGoodInfo> entries; // the current page's (the vector is kept between pages)

    struct Pager {
        std::int32_t pageSize = 0;
        std::int32_t totalPage = 0;
        std::int32_t currentPage = 0;
    };
    bool ReadPager(simdjson::dom::object root, Pager& pager);
    // The page's entries up to the first that is not an object (badAt: its index, else -1).
    void CollectEntries(simdjson::dom::object root, std::ptrdiff_t& count, std::ptrdiff_t& badAt);
    void HandEntryOn(TGoodInfo& info, int capturedSearchType, std::int32_t capturedSort);
    // A page that is not read counts as a page of the default size.
    bool NotRead(PageProblem problem, std::string detail);
    // ParsePage for text followed by at least spare more readable bytes.
    bool Parse(std::string_view pageText, std::size_t spare);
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
    const auto sales = ReadCountFromText(kSalesPattern, info.SaleCount);
    info.SaleCountRead = sales.has_value();
    info.SaleCount = std::to_string(sales.value_or(0));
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

void PageParser::Impl::CollectEntries(simdjson::dom::object root, std::ptrdiff_t& count,
                                      std::ptrdiff_t& badAt) {
    count = 0;
    badAt = -1;
    const simdjson::dom::object data = Path(root, "mods", "itemlist", "data");
    simdjson::dom::array auctions;
    if (data.at_key("auctions").get_array().get(auctions) != simdjson::SUCCESS) return;
    for (simdjson::dom::element item : auctions) {
        simdjson::dom::object entry;
        if (item.get_object().get(entry) != simdjson::SUCCESS) {
            badAt = count;
            return;
        }
        if (static_cast<std::size_t>(count) == entries.size()) entries.emplace_back();
        TGoodInfo& info = entries[static_cast<std::size_t>(count++)];
        info = TGoodInfo(); // HandEntryOn filled the context fields of the last page's
        info.GoodUrl = KeyText(entry, "detail_url");
        info.GoodName = KeyText(entry, "raw_title");
        info.PicUrl = KeyText(entry, "pic_url");
        info.SaleCount = KeyText(entry, "view_sales");
        info.Address = KeyText(entry, "item_loc");
        info.UserName = KeyText(entry, "nick");
        info.GoodId = KeyText(entry, "nid");
        info.Price = KeyPrice(entry, "view_price");
        info.Sponsored = IsSponsoredEntry(entry);
    }
}

bool PageParser::Impl::ReadPager(simdjson::dom::object root, Pager& pager) {
    simdjson::dom::object data;
    if (root.at_pointer("/mods/pager/data").get_object().get(data) != simdjson::SUCCESS) {
        return NotRead(PageProblem::OddPager, "page data odd: no pager");
    }
    std::string why;
    constexpr auto kAny = std::numeric_limits<std::int32_t>::max();
    if (!PagerNumber(data, "pageSize", 1, kMaxPageSize, pager.pageSize, why) ||
        !PagerNumber(data, "totalPage", 1, kAny, pager.totalPage, why) ||
        !PagerNumber(data, "currentPage", 1, kAny, pager.currentPage, why)) {
        return NotRead(PageProblem::OddPager, "page data odd: " + why);
    }
    const std::int32_t asked = host.RunState().CurPage;
    if (asked >= 1 && pager.currentPage != asked) {
        check.pageSaid = pager.currentPage;
        return NotRead(PageProblem::WrongPage, "page number mismatch: page " +
                                                   std::to_string(asked) +
                                                   " was asked for, the page says it is page " +
                                                   std::to_string(pager.currentPage));
    }
    if (pager.totalPage > kMaxTotalPage) pager.totalPage = kMaxTotalPage;
    return true;
}

bool PageParser::Impl::NotRead(PageProblem problem, std::string detail) {
    check.problem = problem;
    check.detail = std::move(detail);
    TRunState& state = host.RunState();
    // Ranks on the next page go on as if this one had shown a full page.
    state.RunGoodCount = AddWrapping(state.RunGoodCount, state.PageSize);
    return false;
}

PageParser::PageParser(PageParserHost& host, TCountInfo& count, TLinkInfo& link,
                       EntryRecorder& recorder)
    : impl_(std::make_unique<Impl>(host, count, link, recorder)) {}

PageParser::~PageParser() = default;

bool PageParser::ParsePageBody(std::string_view body, std::string_view responseCharset) {
    // The text of ResultPageText but for its CR LF line ends. Those change nothing read: a
    // line end is never part of what the cut looks for, and in the object it can only be a
    // blank between values (one inside a string makes the object unreadable either way).
    Impl& d = *impl_;
    d.bodyText.clear();
    AppendPageBody(ResultPageBytes(body), responseCharset, d.bodyText);
    const std::size_t size = d.bodyText.size();
    d.bodyText.append(simdjson::SIMDJSON_PADDING, ' ');
    return d.Parse(std::string_view(d.bodyText.data(), size), simdjson::SIMDJSON_PADDING);
}

const PageCheck& PageParser::LastCheck() const {
    return impl_->check;
}

void PageParser::StartKeyword() {
    impl_->pagesSeen.clear();
}

bool PageParser::ParsePage(std::string_view pageText) {
    return impl_->Parse(pageText, 0);
}

bool PageParser::Impl::Parse(std::string_view pageText, std::size_t spare) {
    Impl& d = *this;
    TRunState& state = d.host.RunState();
    const int capturedSearchType = d.host.SearchOptions().SearchTypeIndex();
    const std::int32_t capturedSort = state.SortIndex;
    const std::string_view config = CutPageConfig(pageText);
    state.PageSize = kDefaultPageSize;
    d.check = PageCheck();

    // The reader reads up to SIMDJSON_PADDING bytes past its input: where the page has
    // them after the object, the object is read in place instead of copied.
    const std::size_t after = config.empty()
                                  ? 0
                                  : pageText.size() -
                                        static_cast<std::size_t>(config.data() - pageText.data()) -
                                        config.size() + spare;
    simdjson::dom::element rootValue;
    simdjson::dom::object root;
    auto parsed =
        config.empty()
            ? simdjson::EMPTY
            : d.json.parse(config.data(), config.size(), after < simdjson::SIMDJSON_PADDING)
                  .get(rootValue);
    std::string lenient;
    if (parsed == simdjson::NUMBER_ERROR) {
        // One oversized number must not cost the page: read it as the text it is.
        lenient = QuoteOversizedNumbers(config);
        if (!lenient.empty()) parsed = d.json.parse(lenient.data(), lenient.size()).get(rootValue);
    }
    if (parsed != simdjson::SUCCESS || rootValue.get_object().get(root) != simdjson::SUCCESS) {
        return d.NotRead(PageProblem::NoPageData, "no page data in the page");
    }

    // Whether this is the page asked for, and what it says of the search, before anything
    // of it is handed on.
    Impl::Pager pager;
    if (!d.ReadPager(root, pager)) return false;
    std::ptrdiff_t count = 0;
    std::ptrdiff_t badAt = -1;
    try {
        d.CollectEntries(root, count, badAt);
    } catch (const PageShapeError& e) {
        return d.NotRead(PageProblem::OddShape,
                         std::string("page data of an odd shape: ") + e.what());
    }
    GoodsPrint print;
    for (std::ptrdiff_t i = 0; i < count; ++i)
        print.Add(d.entries[static_cast<std::size_t>(i)].GoodId);
    if (const auto value = print.Value()) {
        for (const auto& [seen, page] : d.pagesSeen) {
            if (seen != *value) continue;
            d.check.repeatedPage = page;
            return d.NotRead(PageProblem::Repeated, "the same goods as page " +
                                                        std::to_string(page) +
                                                        ": a page served twice");
        }
        d.pagesSeen.emplace_back(*value, state.CurPage);
    }

    // Each list row knows the size of its own page.
    state.PageSize = pager.pageSize;
    d.recordError = nullptr;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        // Every element takes a rank, also one that is not handed on.
        state.RunGoodCount = AddWrapping(state.RunGoodCount, 1);
        TGoodInfo& info = d.entries[static_cast<std::size_t>(i)];
        if (!info.GoodUrl.empty()) d.HandEntryOn(info, capturedSearchType, capturedSort);
        d.host.pump();
    }
    bool read = true;
    if (badAt >= 0) {
        // What was handed on stays; the element that is not an object takes its rank, and
        // the rest of the page is dropped.
        state.RunGoodCount = AddWrapping(state.RunGoodCount, 1);
        d.check.problem = PageProblem::OddShape;
        d.check.detail = "page data of an odd shape: an entry is not an object";
        read = false;
    } else {
        state.TotalPage = pager.totalPage;
    }
    if (d.recordError) {
        auto error = d.recordError;
        d.recordError = nullptr;
        std::rethrow_exception(error);
    }
    return read;
}

} // namespace sorvex
