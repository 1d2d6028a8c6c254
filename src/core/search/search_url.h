// The marketplace search addresses: the result pages a run fetches (NextSearchUrl) and a
// keyword's page for the user's browser (KeywordPageUrl).
#pragma once

#include "core/run/run_state.h"
#include "core/support/date_time.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

struct SearchAddressContext {
    std::string host = "s.taobao.com"; // the search host, host[:port]
    int searchType = 0;                 // index in the search-type box; -1 = no entry
    TDateTime today = 0;                // its date goes into the initiative piece
};

// "&name=value", or "" when the value is empty.
std::string UrlParam(std::string_view name, std::string_view value);

// tab value of a search-type index: 1 "mall", 2 "old", anything else "all".
std::string SearchTab(int searchType);

// "&initiative_id=tbindexz_YYYYMMDD" for the local date of today.
std::string InitiativePiece(TDateTime today);

// The bucket_id piece of RequestBucket.
std::string BucketPiece(std::string_view requestBucket);

// A keyword as the marketplace expects it: GBK bytes percent-encoded, blanks as "+".
std::string EncodeSearchKeyword(std::string_view keyword);

// Sets state.SearchUrl to the address of page CurPage + 1 of RunKeyWord and raises
// CurPage, or empties SearchUrl and zeroes CurPage once CurPage reaches TotalPage or
// PageLimit. keywordListed tells whether the keyword box's text is in the all-keywords
// list; when it is not, nothing changes.
void NextSearchUrl(TRunState& state, const SearchAddressContext& context, bool keywordListed);

// The browser address of page (1..99; 0 = the first page in the short form) of a keyword,
// "" for other pages or a keyword not in the list. A zero PageSize becomes 40 first.
std::string KeywordPageUrl(std::string_view keyword, int page, TRunState& state,
                           const SearchAddressContext& context, bool keywordListed);

// The same for a keyword that counts as listed when it is one of listedKeywords, letters
// compared without regard to ASCII case: how the window and sorvex-cli open a keyword.
std::string KeywordPageUrl(std::string_view keyword, int page, TRunState& state,
                           const SearchAddressContext& context,
                           const std::vector<std::string>& listedKeywords);

} // namespace sorvex
