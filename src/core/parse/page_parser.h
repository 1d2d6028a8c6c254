// PageParser: reads the g_page_config object of a result page, numbers its goods entries
// over the whole search of a keyword, and hands each one to the summary, the recorder and
// the result list; it also tells the run how many pages there are and how big they are.
#pragma once

#include "core/parse/page_parser_host.h"
#include "core/parse/search_summary.h"

#include <memory>
#include <string_view>

namespace sorvex {

class PageParser {
public:
    PageParser(PageParserHost& host, TCountInfo& count, TLinkInfo& link, EntryRecorder& recorder);
    ~PageParser();
    PageParser(const PageParser&) = delete;
    PageParser& operator=(const PageParser&) = delete;

    // One fetched page as UTF-8 text; true when its page data was read. A page it cannot
    // read counts as a page of 44 entries, and a page of an unexpected shape keeps what was
    // handed on before the odd part (both give false). A number too large for any number
    // type reads as its text (0 where a number is needed), so it costs nothing else.
    // A recorder failure is not the page's fault: the page is still counted and handed to
    // the summary and the list to its end (so no later rank shifts), the recorder is not
    // called again on this page, and the recorder's exception is thrown afterwards.
    bool ParsePage(std::string_view pageText);

    // The same for the raw body, turned into text exactly as the fetcher turns a live
    // page (ResultPageText): the response's charset, else the page's, else GBK.
    bool ParsePageBody(std::string_view body, std::string_view responseCharset);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Group 1 of the first match of pattern in text, as a count: with a "." it is read as a
// decimal fraction times 10000 (so "1.5" gives 15000), otherwise as an integer; 0 when it
// is neither or does not fit 32 bits.
int CountFromText(std::string_view pattern, std::string_view text);

} // namespace sorvex
