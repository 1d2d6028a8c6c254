// What the fake marketplace serves: per keyword the goods in the order the result pages
// show them, the page size and page count, the charset, and faults per page or path.
// Built in C++ with the builder below or loaded from a JSON file (docs/fake-market.md).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex::test {

struct FakeGood {
    std::string nid;
    std::string nick;             // seller IM name
    std::string title;
    std::string price = "10.00";  // view_price text
    std::string sales = "0人付款"; // view_sales text
    std::string location = "浙江 杭州";
    bool withDetailUrl = true;    // false: the entry has no detail_url
    bool sponsored = false;       // an ad: the entry carries "p4p":1 as the real pages mark ads
};

// One change a keyword's goods undergo from a pass on (FakeKeyword::passEdits): the goods
// of nid takes the values given (another shop, price, title...) and/or moves to a rank; or,
// with `insert`, that entry (usually an ad) is put in at rank `at`; or the goods leaves.
struct FakeEdit {
    std::string nid;
    std::optional<std::string> nick, title, price, sales, location;
    std::optional<bool> sponsored;
    int moveTo = 0;                 // > 0: the goods takes this 1-based rank
    std::optional<FakeGood> insert; // an entry put in at `at`
    int at = 1;
    bool remove = false;            // the goods is no longer shown
};

// How one response departs from a plain "200 OK" with the normal body.
struct FakeFault {
    int status = 0;                      // 0: 200
    std::string location;                // Location header (redirects)
    std::vector<std::string> setCookies; // one Set-Cookie header each
    std::vector<std::pair<std::string, std::string>> headers; // any other headers, sent as is
    std::string encoding;                // "gzip" or "deflate": body sent so encoded
    int nulAt = -1;                      // >= 0: a NUL byte inserted at this body offset
    bool withoutConfig = false;          // a result page without g_page_config
    int stallAfterBytes = -1;            // >= 0: send that many bytes, then nothing...
    int stallMs = 60000;                 // ...for this long (ends early when the server stops)
    int chunkBytes = 0;                  // > 0: slow body, chunks of this size...
    int chunkDelayMs = 0;                // ...with this pause before each
    std::optional<std::string> body;     // replaces the body (raw bytes)
    std::string contentType;             // replaces the Content-Type
    // Result pages: these pager fields (pageSize, totalPage, currentPage, totalCount) are
    // written as this raw JSON text instead ("1e26", "\"12\"", "-3"); "" leaves one out.
    // The page served is still the one the offset asks for.
    std::map<std::string, std::string> pager;
    // "login" or "verify": a 200 page asking the session to sign in or to pass a
    // verification check stands in for the page (RenderGatePage).
    std::string gate;
};

struct FakeKeyword {
    std::string keyword;                 // matched ignoring ASCII letter case
    std::vector<FakeGood> goods;         // shown order, over all pages
    int pageSize = 44;
    int totalPage = 0;                   // reported page count; 0 = pages the goods fill (>= 1)
    std::string charset;                 // "gbk" or "utf-8"; empty = the scenario's
    std::map<std::string, std::vector<FakeGood>> bucketGoods; // order served for a bucket_id
    std::map<int, FakeFault> pageFaults; // by 1-based page number
    // Goods served instead of `goods` on one pass over the keyword: pass N begins with the
    // Nth request of its page 1 (from 1), so a search and the one right after it can differ.
    std::map<int, std::vector<FakeGood>> passGoods;
    // Faults of one pass only: by pass, then page (they win over pageFaults).
    std::map<int, std::map<int, FakeFault>> passPageFaults;
    // Changes by pass: the goods of pass N are `goods` with the edits of every pass up to N
    // applied in pass order (a pass with passGoods serves those instead), so a sequence of
    // searches sees shops move, prices and titles change and ads come and go.
    std::map<int, std::vector<FakeEdit>> passEdits;

    FakeKeyword& Add(FakeGood good);
    // count goods with nids from firstNid on, sold by nick, titled "<keyword> <n>".
    FakeKeyword& Fill(int count, const std::string& nick, long long firstNid);
    // Page count the pages report.
    int ReportedPages() const;
    // The goods served on pass (from 1): passGoods, else goods with passEdits applied.
    std::vector<FakeGood> GoodsOfPass(int pass) const;
};

struct FakeScenario {
    std::string charset = "gbk";         // of result pages and the home page
    std::string bucketId = "3";          // bucketid the pages state when no bucket_id is asked
    std::vector<std::string> homeCookies = {"cna=fakemarket; Path=/"}; // set by "/"
    std::vector<FakeKeyword> keywords;
    std::map<std::string, FakeFault> routes; // by path: any other page (wins over the rest)
    // The marketplace's patience per client address: a result page asked for sooner than
    // this many ms after the same address's previous one gets the sign-in page (0: any pace).
    int minPageGapMs = 0;
    // Client addresses whose every result page is the sign-in page.
    std::vector<std::string> blockedClients;

    FakeKeyword& AddKeyword(std::string keyword, int pageSize = 44);
    FakeKeyword* Find(std::string_view keyword);
    const FakeKeyword* Find(std::string_view keyword) const;
};

FakeGood Good(std::string nid, std::string nick, std::string title = "", std::string price = "10.00",
              std::string sales = "0人付款", std::string location = "浙江 杭州");

// Reads the JSON scenario format; throws std::runtime_error with a message on bad input.
FakeScenario LoadScenario(std::string_view json);
FakeScenario LoadScenarioFile(const std::string& path);

// A result page in UTF-8: page (1-based) of the keyword's goods for the bucket, with the
// page-config object unless told otherwise. itemBase is "http://host:port" for detail_url.
std::string RenderResultPage(const FakeKeyword& keyword, int page, std::string_view bucket,
                             std::string_view charset, std::string_view itemBase,
                             bool withConfig = true,
                             const std::map<std::string, std::string>& pager = {});

// A page in UTF-8 that the marketplace shows a blocked session instead of results: "login"
// a sign-in form, "verify" a slider check; no page-config object either way.
std::string RenderGatePage(std::string_view gate);

// Escapes a text for a JSON string literal (quotes not included).
std::string JsonEscape(std::string_view text);

} // namespace sorvex::test
