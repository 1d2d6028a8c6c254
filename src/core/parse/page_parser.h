// PageParser: reads the g_page_config object of a result page, numbers its goods entries
// over the whole search of a keyword, and hands each one to the summary, the recorder and
// the result list; it also tells the run how many pages there are and how big they are.
#pragma once

#include "core/parse/page_parser_host.h"
#include "core/parse/search_summary.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

// Why the last page handed to the parser was not read.
enum class PageProblem {
    None,       // the page was read
    NoPageData, // no page-config object, or one that is not a JSON object
    OddShape,   // the object lacks a part where one must be (entries before it stay)
    OddPager,   // "page data odd": page size, page count or page number missing or not
                // whole numbers in their range (nothing of the page is handed on)
    WrongPage,  // the page says it is another page than the one asked for (CurPage)
    Repeated,   // the same goods, in the same order, as a page read earlier for the keyword
};

struct PageCheck {
    PageProblem problem = PageProblem::None;
    std::string detail;            // for the log, e.g. "page data odd: pageSize is 0"
    std::int32_t pageSaid = 0;     // WrongPage: the page the page says it is
    std::int32_t repeatedPage = 0; // Repeated: the page it repeats
};

class PageParser {
public:
    PageParser(PageParserHost& host, TCountInfo& count, TLinkInfo& link, EntryRecorder& recorder);
    ~PageParser();
    PageParser(const PageParser&) = delete;
    PageParser& operator=(const PageParser&) = delete;

    // One fetched page as UTF-8 text; true when its page data was read. The pager comes
    // first: a page size that is not a whole number from 1 to 200, a page count that is not
    // a whole number of at least 1 (a larger one is capped at 100), a page number that is
    // not a whole number of at least 1, or one other than the page asked for (CurPage, when
    // it is 1 or more), or goods that repeat a page read earlier for the keyword: nothing
    // of the page is handed on, the run state's page count stays, and the page counts as
    // a page of 44 entries, as does a page without readable page data. A page of an
    // unexpected shape keeps what was handed on before the odd part. All of these give
    // false, and LastCheck() says why. A number too large for any number type reads as its
    // text (0 where a number is needed), so it costs nothing else.
    // A recorder failure is not the page's fault: the page is still counted and handed to
    // the summary and the list to its end (so no later rank shifts), the recorder is not
    // called again on this page, and the recorder's exception is thrown afterwards.
    bool ParsePage(std::string_view pageText);

    // The same for the raw body, read as the text the fetcher makes of a live page
    // (ResultPageText) reads: the response's charset, else the page's, else GBK.
    bool ParsePageBody(std::string_view body, std::string_view responseCharset);

    // Why the last page was not read (None after a page that was).
    const PageCheck& LastCheck() const;
    // A new keyword: the pages read so far no longer count for the repeat check.
    void StartKeyword();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Group 1 of the first match of pattern in text, as a count: with a "." it is read as a
// decimal fraction times 10000 (so "1.5" gives 15000), otherwise as an integer; 0 when it
// is neither or does not fit 32 bits.
int CountFromText(std::string_view pattern, std::string_view text);
// The same, with nothing where CountFromText gives 0 for want of a readable count (no
// match, a capture that is no number, a count beyond 32 bits).
std::optional<int> ReadCountFromText(std::string_view pattern, std::string_view text);

} // namespace sorvex
