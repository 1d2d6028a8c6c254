/*
 * Builds the address of the bucket-sync page on a given search host, and the status text for a
 * sync page redirected off the marketplace.
 */
#include "core/search/bucket_sync.h"

namespace sorvex {

std::string BucketSyncUrl(std::string_view searchHost) {
    return "http://" + std::string(searchHost) +
           "/search?spm=1.1000386.220544.2.f3XdYC&q=t%D0%F4+%C5%AE+%B3%A4%D0%E4&refpid=420461_1006"
           "&source=tbsy&pdc=true&style=grid&tab=all";
}

std::string SyncOffMarketText(std::string_view host) {
#ifdef _WIN32
    const char* const failed = "取IE浏览器结果集失败：";
#else
    const char* const failed = "取浏览器结果集失败：";
#endif
    return std::string(failed) + "页面被转到站外（" + std::string(host) + "）!";
}

} // namespace sorvex
