/*
 * Builds the fake marketplace's scenarios and renders the pages served from them. Scenarios are
 * built in code (AddKeyword, Add, Fill, Good) or read from JSON by LoadScenario. The JSON reader
 * is strict: an unknown key or a value of the wrong type throws std::runtime_error prefixed
 * "scenario: ". GoodsOfPass picks the goods list a given pass of a keyword sees. RenderResultPage
 * cuts that list, or a bucket's list, into one page and embeds a g_page_config object shaped like
 * the real result pages. RenderGatePage gives the sign-in or slider-verify page that can stand in
 * for a result page.
 */
#include "support/fake_scenario.h"

#include "core/support/json_text.h"
#include "core/support/text.h"

#include <simdjson.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sorvex::test {

// Returns the keyword itself so that calls can be chained.
FakeKeyword& FakeKeyword::Add(FakeGood good) {
    goods.push_back(std::move(good));
    return *this;
}

// Appends count generated goods whose nids run up from firstNid; the price cycles through 10 to 99
// and the sales through multiples of 3 below 500. Example: count 3, firstNid 100 gives nids 100,
// 101 and 102, titles "<keyword> 100" and so on, prices "10.00", "11.00", "12.00" and sales
// "0人付款", "3人付款", "6人付款". At i = 90 the price wraps back to "10.00".
FakeKeyword& FakeKeyword::Fill(int count, const std::string& nick, long long firstNid) {
    for (int i = 0; i < count; ++i) {
        const auto nid = std::to_string(firstNid + i);
        goods.push_back(Good(nid, nick, keyword + " " + nid, std::to_string(10 + i % 90) + ".00",
                             std::to_string(i * 3 % 500) + "人付款"));
    }
    return *this;
}

// An explicit totalPage wins. Otherwise the count is the goods count divided by the page size,
// rounded up, with 44 used when pageSize is not positive, and never less than 1. Example: 45 goods
// with pageSize 0 give (45 + 43) / 44 = 2 pages; no goods give 1.
int FakeKeyword::ReportedPages() const {
    if (totalPage > 0) return totalPage;
    const int size = pageSize > 0 ? pageSize : 44;
    const int pages = static_cast<int>((goods.size() + size - 1) / size);
    return pages > 0 ? pages : 1;
}

namespace {

// An insert takes priority over every other field of the edit and ignores nid. Any other edit
// finds its good by nid and does nothing when no good has that nid. Remove wins over field
// changes. Field changes are applied before a move, so an edit can both change and move a good.
void ApplyEdit(std::vector<FakeGood>& goods, const FakeEdit& edit) {
    // Turns a 1-based rank into an insert position clamped to [0, size]: rank 0 or below puts the
    // good first, and a rank past the end puts it last.
    const auto place = [&goods](int rank) {
        return static_cast<std::ptrdiff_t>(std::clamp(rank - 1, 0, static_cast<int>(goods.size())));
    };
    if (edit.insert) {
        goods.insert(goods.begin() + place(edit.at), *edit.insert);
        return;
    }
    const auto it = std::find_if(goods.begin(), goods.end(),
                                 [&edit](const FakeGood& g) { return g.nid == edit.nid; });
    if (it == goods.end()) return;
    if (edit.remove) {
        goods.erase(it);
        return;
    }
    FakeGood& good = *it;
    if (edit.nick) good.nick = *edit.nick;
    if (edit.title) good.title = *edit.title;
    if (edit.price) good.price = *edit.price;
    if (edit.sales) good.sales = *edit.sales;
    if (edit.location) good.location = *edit.location;
    if (edit.sponsored) good.sponsored = *edit.sponsored;
    if (edit.moveTo > 0) {
        // The good is moved out before erasing, and its new place is computed on the shortened
        // list. Example: with 5 goods, moveTo 5 clamps 4 against a size of 4 and lands at the end,
        // rank 5.
        FakeGood moved = std::move(good);
        goods.erase(it);
        goods.insert(goods.begin() + place(edit.moveTo), std::move(moved));
    }
}

} // namespace

// A replacement list given for this exact pass is returned whole, and then no edits apply.
// Otherwise the base goods are copied and the edits of every pass up to and including this one are
// applied in order, so edits accumulate. Example: with edits at passes 2 and 4, pass 3 sees only
// the pass-2 edits and pass 5 sees both.
std::vector<FakeGood> FakeKeyword::GoodsOfPass(int pass) const {
    if (const auto it = passGoods.find(pass); it != passGoods.end()) return it->second;
    std::vector<FakeGood> shown = goods;
    for (const auto& [from, edits] : passEdits) {
        // The early break assumes passEdits is iterated in ascending pass order.
        if (from > pass) break;
        for (const auto& edit : edits) ApplyEdit(shown, edit);
    }
    return shown;
}

// Returns the newly added keyword so that goods can be chained onto it.
FakeKeyword& FakeScenario::AddKeyword(std::string keyword, int pageSize) {
    FakeKeyword k;
    k.keyword = std::move(keyword);
    k.pageSize = pageSize;
    keywords.push_back(std::move(k));
    return keywords.back();
}

// Compares with TextEquals and returns the first match, so a duplicated keyword shadows its later
// copies; nullptr when none matches.
FakeKeyword* FakeScenario::Find(std::string_view keyword) {
    for (auto& k : keywords) {
        if (TextEquals(k.keyword, keyword)) return &k;
    }
    return nullptr;
}

// Shares the non-const search; it only reads.
const FakeKeyword* FakeScenario::Find(std::string_view keyword) const {
    return const_cast<FakeScenario*>(this)->Find(keyword);
}

// An empty title becomes "goods <nid>", the same default that ReadGood applies.
FakeGood Good(std::string nid, std::string nick, std::string title, std::string price,
              std::string sales, std::string location) {
    FakeGood good;
    good.nid = std::move(nid);
    good.nick = std::move(nick);
    good.title = title.empty() ? "goods " + good.nid : std::move(title);
    good.price = std::move(price);
    good.sales = std::move(sales);
    good.location = std::move(location);
    return good;
}

// ---- JSON scenario -------------------------------------------------------------------

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// Every JSON reading error goes through here, so callers see one exception type with one prefix.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("scenario: " + what);
}

// Numbers are also accepted and turned into text; doubles go through std::to_string and get six
// decimals (12.5 becomes "12.500000"), so prices are best written as strings. The key only names
// the field in the error.
std::string Text(element value, const std::string& key) {
    if (value.is_string()) return std::string(std::string_view(value.get_string().value()));
    if (value.is_int64()) return std::to_string(int64_t(value.get_int64().value()));
    if (value.is_uint64()) return std::to_string(uint64_t(value.get_uint64().value()));
    if (value.is_double()) return std::to_string(double(value.get_double().value()));
    Fail(key + " must be a text or a number");
}

// Only integer JSON values pass, so 3.0 is rejected; the value is narrowed to int with a cast.
int Int(element value, const std::string& key) {
    if (value.is_int64()) return static_cast<int>(int64_t(value.get_int64().value()));
    Fail(key + " must be a whole number");
}

bool Bool(element value, const std::string& key) {
    if (value.is_bool()) return bool(value.get_bool().value());
    Fail(key + " must be true or false");
}

object Object(element value, const std::string& key) {
    if (!value.is_object()) Fail(key + " must be an object");
    return value.get_object().value();
}

simdjson::dom::array Array(element value, const std::string& key) {
    if (!value.is_array()) Fail(key + " must be an array");
    return value.get_array().value();
}

std::vector<std::string> Texts(element value, const std::string& key) {
    std::vector<std::string> texts;
    for (element item : Array(value, key)) texts.push_back(Text(item, key));
    return texts;
}

std::map<std::string, std::string> TextsByName(element value, const std::string& key) {
    std::map<std::string, std::string> texts;
    for (auto field : Object(value, key)) texts[std::string(field.key)] = Text(field.value, key);
    return texts;
}

// Reads one goods object; any key outside the listed ones fails rather than being skipped.
FakeGood ReadGood(element value) {
    FakeGood good;
    for (auto field : Object(value, "a goods entry")) {
        const std::string key(field.key);
        if (key == "nid") good.nid = Text(field.value, key);
        else if (key == "nick") good.nick = Text(field.value, key);
        else if (key == "title") good.title = Text(field.value, key);
        else if (key == "price") good.price = Text(field.value, key);
        else if (key == "sales") good.sales = Text(field.value, key);
        else if (key == "location") good.location = Text(field.value, key);
        else if (key == "detailUrl") good.withDetailUrl = Bool(field.value, key);
        else if (key == "sponsored") good.sponsored = Bool(field.value, key);
        else Fail("unknown goods key \"" + key + "\"");
    }
    if (good.title.empty()) good.title = "goods " + good.nid;
    return good;
}

std::vector<FakeGood> ReadGoods(element value) {
    std::vector<FakeGood> goods;
    for (element item : Array(value, "goods")) goods.push_back(ReadGood(item));
    return goods;
}

// Reads one edit of the "edits" lists; fields left out stay unset and change nothing in ApplyEdit.
FakeEdit ReadEdit(element value) {
    FakeEdit edit;
    for (auto field : Object(value, "an edit")) {
        const std::string key(field.key);
        if (key == "nid") edit.nid = Text(field.value, key);
        else if (key == "nick") edit.nick = Text(field.value, key);
        else if (key == "title") edit.title = Text(field.value, key);
        else if (key == "price") edit.price = Text(field.value, key);
        else if (key == "sales") edit.sales = Text(field.value, key);
        else if (key == "location") edit.location = Text(field.value, key);
        else if (key == "sponsored") edit.sponsored = Bool(field.value, key);
        else if (key == "moveTo") edit.moveTo = Int(field.value, key);
        else if (key == "insert") edit.insert = ReadGood(field.value);
        else if (key == "at") edit.at = Int(field.value, key);
        else if (key == "remove") edit.remove = Bool(field.value, key);
        else Fail("unknown edit key \"" + key + "\"");
    }
    // An insert-only edit needs no nid because ApplyEdit places inserts by "at" alone.
    if (edit.nid.empty() && !edit.insert) Fail("an edit needs \"nid\" or \"insert\"");
    return edit;
}

// Reads a fault used by routes and pageFaults; gate and encoding are checked only after all keys
// are read.
FakeFault ReadFault(element value) {
    FakeFault fault;
    for (auto field : Object(value, "a fault")) {
        const std::string key(field.key);
        if (key == "status") fault.status = Int(field.value, key);
        else if (key == "location") fault.location = Text(field.value, key);
        else if (key == "setCookies") fault.setCookies = Texts(field.value, key);
        else if (key == "headers") {
            // Extra headers are kept as name/value pairs in the order the object gives them.
            for (auto header : Object(field.value, key)) {
                fault.headers.emplace_back(std::string(header.key), Text(header.value, key));
            }
        } else if (key == "encoding") fault.encoding = Text(field.value, key);
        else if (key == "nulAt") fault.nulAt = Int(field.value, key);
        else if (key == "withoutConfig") fault.withoutConfig = Bool(field.value, key);
        else if (key == "stallAfterBytes") fault.stallAfterBytes = Int(field.value, key);
        else if (key == "stallMs") fault.stallMs = Int(field.value, key);
        else if (key == "chunkBytes") fault.chunkBytes = Int(field.value, key);
        else if (key == "chunkDelayMs") fault.chunkDelayMs = Int(field.value, key);
        else if (key == "body") fault.body = Text(field.value, key);
        else if (key == "contentType") fault.contentType = Text(field.value, key);
        else if (key == "pager") fault.pager = TextsByName(field.value, key);
        else if (key == "gate") fault.gate = Text(field.value, key);
        else Fail("unknown fault key \"" + key + "\"");
    }
    // An empty gate or encoding means none; any other value must be one of the two named.
    if (!fault.gate.empty() && fault.gate != "login" && fault.gate != "verify") {
        Fail("gate must be \"login\" or \"verify\"");
    }
    if (!fault.encoding.empty() && fault.encoding != "gzip" && fault.encoding != "deflate") {
        Fail("encoding must be \"gzip\" or \"deflate\"");
    }
    return fault;
}

// Reads one keyword entry; "keyword" is required, and every other key adds to or overrides the
// defaults.
FakeKeyword ReadKeyword(element value) {
    FakeKeyword k;
    // Fills are collected first and applied after the loop.
    std::vector<std::tuple<int, std::string, long long>> fills;
    for (auto field : Object(value, "a keyword")) {
        const std::string key(field.key);
        if (key == "keyword") k.keyword = Text(field.value, key);
        else if (key == "pageSize") k.pageSize = Int(field.value, key);
        else if (key == "totalPage") k.totalPage = Int(field.value, key);
        else if (key == "charset") k.charset = Text(field.value, key);
        else if (key == "goods") k.goods = ReadGoods(field.value);
        else if (key == "fill") {
            for (element item : Array(field.value, key)) {
                int count = 0;
                std::string nick;
                // Defaults of a fill entry: no count adds nothing, and nids start at 1.
                long long firstNid = 1;
                for (auto f : Object(item, "fill")) {
                    const std::string fk(f.key);
                    if (fk == "count") count = Int(f.value, fk);
                    else if (fk == "nick") nick = Text(f.value, fk);
                    else if (fk == "firstNid") firstNid = std::stoll(Text(f.value, fk));
                    else Fail("unknown fill key \"" + fk + "\"");
                }
                fills.emplace_back(count, nick, firstNid);
            }
        } else if (key == "buckets") {
            for (auto bucket : Object(field.value, key)) {
                k.bucketGoods[std::string(bucket.key)] = ReadGoods(bucket.value);
            }
        } else if (key == "passes") {
            for (auto pass : Object(field.value, key)) {
                const std::string number(pass.key);
                // Pass numbers must be integer text of at least 1, since passes count from 1.
                if (!IsInteger(number) || ToIntDef(number, 0) < 1)
                    Fail("passes keys are pass numbers from 1");
                k.passGoods[ToIntDef(number, 0)] = ReadGoods(pass.value);
            }
        } else if (key == "edits") {
            for (auto pass : Object(field.value, key)) {
                const std::string number(pass.key);
                if (!IsInteger(number) || ToIntDef(number, 0) < 1)
                    Fail("edits keys are pass numbers from 1");
                auto& edits = k.passEdits[ToIntDef(number, 0)];
                for (element item : Array(pass.value, key)) edits.push_back(ReadEdit(item));
            }
        } else if (key == "pageFaults") {
            for (auto page : Object(field.value, key)) {
                const std::string number(page.key);
                if (!IsInteger(number)) Fail("pageFaults keys are page numbers");
                // Page keys are only checked to be integers; no range is enforced here.
                k.pageFaults[ToIntDef(number, 0)] = ReadFault(page.value);
            }
        } else {
            Fail("unknown keyword key \"" + key + "\"");
        }
    }
    if (k.keyword.empty()) Fail("a keyword needs \"keyword\"");
    // Applying fills last puts the generated goods after any "goods" list, and titles use the
    // final keyword text, whatever the key order in the JSON.
    for (const auto& [count, nick, firstNid] : fills) k.Fill(count, nick, firstNid);
    return k;
}

} // namespace

// The root must be an object with only known keys. Every value is copied into std::string before
// the local parser goes away.
FakeScenario LoadScenario(std::string_view json) {
    simdjson::dom::parser parser;
    simdjson::padded_string padded(json);
    element root;
    if (auto error = parser.parse(padded).get(root)) {
        Fail(std::string("not JSON: ") + simdjson::error_message(error));
    }
    FakeScenario scenario;
    for (auto field : Object(root, "the scenario")) {
        const std::string key(field.key);
        if (key == "charset") scenario.charset = Text(field.value, key);
        else if (key == "bucketId") scenario.bucketId = Text(field.value, key);
        else if (key == "homeCookies") scenario.homeCookies = Texts(field.value, key);
        else if (key == "minPageGapMs") scenario.minPageGapMs = Int(field.value, key);
        else if (key == "blockedClients") scenario.blockedClients = Texts(field.value, key);
        else if (key == "keywords") {
            for (element item : Array(field.value, key)) scenario.keywords.push_back(ReadKeyword(item));
        } else if (key == "routes") {
            for (auto route : Object(field.value, key)) {
                scenario.routes[std::string(route.key)] = ReadFault(route.value);
            }
        } else {
            Fail("unknown key \"" + key + "\"");
        }
    }
    return scenario;
}

// Reads the whole file as bytes, so GBK or UTF-8 text reaches the parser unchanged; an unreadable
// path throws with the path in the message.
FakeScenario LoadScenarioFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("scenario: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return LoadScenario(text.str());
}

// ---- result pages ----------------------------------------------------------------------

std::string JsonEscape(std::string_view text) {
    // JsonString returns a quoted literal; dropping its first and last characters leaves only the
    // escaped content, so a"b comes back as a\"b.
    const std::string quoted = JsonString(text);
    return quoted.substr(1, quoted.size() - 2);
}

namespace {

std::string Quoted(std::string_view text) { return JsonString(text); }

// Builds one auction object of the item list. detail_url points at itemBase's /item.htm only when
// withDetailUrl is set, and sponsored goods carry the p4p marks.
std::string Auction(const FakeGood& good, std::string_view itemBase) {
    std::string a = "{\"nid\":" + Quoted(good.nid) + ",\"category\":\"\",\"pid\":\"\"";
    a += ",\"title\":" + Quoted(good.title) + ",\"raw_title\":" + Quoted(good.title);
    a += ",\"pic_url\":" + Quoted("//img.fake-market.test/bao/" + good.nid + ".jpg");
    if (good.withDetailUrl) {
        a += ",\"detail_url\":" + Quoted(std::string(itemBase) + "/item.htm?id=" + good.nid);
    }
    a += ",\"view_price\":" + Quoted(good.price) + ",\"view_fee\":\"0.00\"";
    a += ",\"item_loc\":" + Quoted(good.location) + ",\"view_sales\":" + Quoted(good.sales);
    a += ",\"comment_count\":\"0\",\"user_id\":\"\",\"nick\":" + Quoted(good.nick);
    // As the real pages mark an ad.
    if (good.sponsored) a += ",\"p4p\":1,\"p4pSameHeight\":true";
    a += "}";
    return a;
}

} // namespace

// Pages are 1-based. The goods of the bucket named by bucket replace the keyword's own list when
// such a bucket exists. Example: page 3 with page size 44 gives first = 88, shows goods 88 to 131,
// and reports s = 88. A page past the end renders an empty auctions list.
std::string RenderResultPage(const FakeKeyword& keyword, int page, std::string_view bucket,
                             std::string_view charset, std::string_view itemBase, bool withConfig,
                             const std::map<std::string, std::string>& pager) {
    const int pageSize = keyword.pageSize > 0 ? keyword.pageSize : 44;
    const auto found = keyword.bucketGoods.find(std::string(bucket));
    const auto& goods = found != keyword.bucketGoods.end() ? found->second : keyword.goods;
    const auto first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(pageSize);

    std::string auctions;
    for (std::size_t i = first; i < goods.size() && i < first + pageSize; ++i) {
        if (!auctions.empty()) auctions += ",";
        auctions += Auction(goods[i], itemBase);
    }
    // An integer bucket id is written as a JSON number, anything else as a quoted string.
    const std::string bucketValue = IsInteger(bucket) ? std::string(bucket) : Quoted(bucket);
    std::string config = "{\"pageName\":\"mainsrp\",\"mainInfo\":{\"srpGlobal\":{\"q\":" +
                         Quoted(keyword.keyword) + ",\"s\":" + std::to_string(first) +
                         ",\"bucketid\":" + bucketValue + ",\"bucketcell\":79}}";
    config += ",\"mods\":{\"itemlist\":{\"status\":\"show\",\"data\":{\"postFeeText\":\"运费\","
              "\"auctions\":[" + auctions + "]}}";
    // Each pager field can be overridden by the pager map. Values are raw JSON text written
    // without quoting, and an empty value drops the field, so {"totalPage": ""} omits totalPage.
    const std::pair<std::string, std::string> fields[] = {
        {"pageSize", std::to_string(pageSize)},
        {"totalPage", std::to_string(keyword.ReportedPages())},
        {"currentPage", std::to_string(page)},
        {"totalCount", std::to_string(goods.size())},
    };
    std::string data;
    for (const auto& [name, value] : fields) {
        const auto replaced = pager.find(name);
        const std::string& text = replaced != pager.end() ? replaced->second : value;
        if (text.empty()) continue;
        data += (data.empty() ? "\"" : ",\"") + name + "\":" + text;
    }
    config += ",\"pager\":{\"status\":\"show\",\"data\":{" + data + "}}}}";

    // The meta tag only declares charset; nothing here re-encodes the text, and the keyword goes
    // into the title without HTML escaping.
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"" + std::string(charset) +
                       "\"><title>" + keyword.keyword + "_淘宝搜索</title></head><body><script>\n";
    // Without the config, the page keeps only the script call and has no g_page_config assignment
    // at all.
    if (withConfig) html += "    g_page_config = " + config + ";\n";
    html += "    g_srp_loadCss();\n</script></body></html>\n";
    return html;
}

// "verify" gives the slider page; any other value, "login" included, gives the sign-in form.
std::string RenderGatePage(std::string_view gate) {
    if (gate == "verify") {
        return "<!DOCTYPE html><html><head><title>验证</title></head>"
               "<body><div id=\"nocaptcha\" class=\"nc-container\"></div>\n"
               "<p>亲，请拖动下方滑块完成验证</p>\n"
               "<div class=\"slider\">请按住滑块，拖动到最右边</div>\n"
               "<script>window._config_ = {\"action\":\"captcha\",\"x5secdata\":\"fake\"};"
               "</script></body></html>\n";
    }
    return "<!DOCTYPE html><html><head><title>淘宝网 - 登录</title>"
           "</head><body><form id=\"login-form\" method=\"post\" action=\"/member/login.jhtml\">\n"
           "<input name=\"fm-login-id\" type=\"text\" placeholder=\"账号名/邮箱/手机号\">\n"
           "<input name=\"fm-login-password\" type=\"password\" placeholder=\"请输入登录密码\">\n"
           "<button type=\"submit\">登录</button></form></body></html>\n";
}

} // namespace sorvex::test
