#include "core/search/search_url.h"

#include "core/support/gbk.h"
#include "core/support/text.h"

#include <algorithm>
#include <cstdio>

namespace sorvex {
namespace {

constexpr std::string_view kQueryStart = "/search?js=1&stats_click=search_radio_all%253A1&q=";
constexpr std::string_view kSort = "default";

} // namespace

std::string UrlParam(std::string_view name, std::string_view value) {
    if (value.empty()) return {};
    std::string piece = "&";
    piece += name;
    piece += "=";
    piece += value;
    return piece;
}

std::string SearchTab(int searchType) {
    switch (searchType) {
    case 1: return "mall";
    case 2: return "old";
    default: return "all";
    }
}

std::string InitiativePiece(TDateTime today) {
    const auto parts = DecodeDateTime(today);
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", parts.year, parts.month, parts.day);
    return std::string("&initiative_id=tbindexz_") + date;
}

std::string BucketPiece(std::string_view requestBucket) {
    return UrlParam("bucket_id", requestBucket);
}

std::string EncodeSearchKeyword(std::string_view keyword) {
    return UrlEncode(Utf8ToGbk(keyword), true);
}

void NextSearchUrl(TRunState& state, const SearchAddressContext& context, bool keywordListed) {
    if (!keywordListed) return;
    const std::string bucket = BucketPiece(state.RequestBucket);
    if (state.CurPage < 0 || state.CurPage >= state.TotalPage || state.CurPage >= state.PageLimit) {
        state.SearchUrl.clear();
        state.CurPage = 0;
        return;
    }
    const std::string keyword = EncodeSearchKeyword(state.RunKeyWord);
    const std::string tab = SearchTab(context.searchType);
    std::string url = "http://" + context.host;
    url += kQueryStart;
    url += keyword;
    if (state.CurPage == 0) {
        url += "&tab=" + tab + "&promote=0&dc=1&sort=";
        url += kSort;
        url += bucket;
    } else {
        const long long offset = static_cast<long long>(state.CurPage) * state.PageSize;
        url += "&sort=";
        url += kSort;
        url += "&tab=" + tab + InitiativePiece(context.today) + "&promote=0&dc=1&bcoffset=1&s=" +
               std::to_string(offset) + bucket + "#J_relative";
    }
    ++state.CurPage;
    // The piece goes on once more: a later page carries it inside the fragment, which is
    // never sent.
    state.SearchUrl = url + bucket;
}

std::string KeywordPageUrl(std::string_view keyword, int page, TRunState& state,
                           const SearchAddressContext& context, bool keywordListed) {
    if (state.PageSize == 0) state.PageSize = 40;
    if (!keywordListed) return {};
    const std::string encoded = EncodeSearchKeyword(keyword);
    const std::string tab = SearchTab(context.searchType);
    const std::string base = "http://" + context.host + "/search?q=" + encoded;
    if (page >= 1 && page <= 99) {
        const long long offset = static_cast<long long>(page - 1) * state.PageSize;
        return base + "&sort=" + std::string(kSort) + "&tab=" + tab + InitiativePiece(context.today) +
               "&promote=0&jumpto=" + std::to_string(page) + "&dc=1&s=" + std::to_string(offset) +
               "&n=" + std::to_string(state.PageSize) + "#J_relative";
    }
    if (page == 0) return base + "&tab=" + tab + "&promote=0&dc=1&bcoffset=1&sort=" + std::string(kSort);
    return {};
}

std::string KeywordPageUrl(std::string_view keyword, int page, TRunState& state,
                           const SearchAddressContext& context,
                           const std::vector<std::string>& listedKeywords) {
    const bool listed = std::any_of(
        listedKeywords.begin(), listedKeywords.end(),
        [&](const std::string& listedKeyword) { return TextEquals(listedKeyword, keyword); });
    return KeywordPageUrl(keyword, page, state, context, listed);
}

} // namespace sorvex
