// Result pages made from a page-config object, for the tests of the page parser and of the
// commands that read pages.
#pragma once

#include <string>

namespace sorvex::test {

// One goods entry (id 1) of the seller "ShopA".
inline const std::string kShopAEntry =
    R"({"nid":"1","detail_url":"//item.taobao.com/item.htm?id=1","nick":"ShopA"})";

// The pager of page 1 of a search of nine pages of 44 entries.
inline const std::string kNinePagesPager =
    R"("pager":{"data":{"pageSize":44,"totalPage":9,"currentPage":1}})";

// The page that embeds config as its page-config object.
inline std::string ConfigPage(const std::string& config) {
    return "<script>g_page_config = " + config + ";</script>";
}

} // namespace sorvex::test
