// The result bucket a run asks the marketplace for, and the one a page says it came from.
#pragma once

#include <string>
#include <string_view>

namespace sorvex {

// RequestBucket for a run from the bucket box's text: the trimmed text when it is a valid
// 32-bit integer, else "3" (also for "随机").
std::string ChooseBucket(std::string_view bucketBoxText);

// The bucket a page's source names: what stands between the first colon after the first
// "bucketid" and the next comma, quotes removed; "" when the source names none.
std::string BucketFromPageSource(std::string_view source);

} // namespace sorvex
