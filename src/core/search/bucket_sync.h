// The page the "同步IE结果" button loads to learn which result bucket the user's browser is
// served: a fixed sample search on the marketplace search host.
#pragma once

#include <string>
#include <string_view>

namespace sorvex {

// "http://" + searchHost + the sample search's path and query.
std::string BucketSyncUrl(std::string_view searchHost);

} // namespace sorvex
