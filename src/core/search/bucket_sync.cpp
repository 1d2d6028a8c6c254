#include "core/search/bucket_sync.h"

namespace sorvex {

std::string BucketSyncUrl(std::string_view searchHost) {
    return "http://" + std::string(searchHost) +
           "/search?spm=1.1000386.220544.2.f3XdYC&q=t%D0%F4+%C5%AE+%B3%A4%D0%E4&refpid=420461_1006"
           "&source=tbsy&pdc=true&style=grid&tab=all";
}

} // namespace sorvex
