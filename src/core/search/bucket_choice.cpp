/*
 * Turns the bucket box's text into the requested bucket, and reads a page source's bucket.
 */
#include "core/search/bucket_choice.h"

#include "core/support/regex.h"
#include "core/support/text.h"

namespace sorvex {

std::string ChooseBucket(std::string_view bucketBoxText) {
    std::string text = Trim(bucketBoxText);
    if (text == "随机" || !IsInteger(text)) return "3";
    return text;
}

std::string BucketFromPageSource(std::string_view source) {
    // The lazy groups take the text up to the first colon, and then up to the next comma.
    std::string bucket = MatchFirstGroup("bucketid.*?:(.*?),", source);
    std::erase(bucket, '\'');
    std::erase(bucket, '"');
    return bucket;
}

} // namespace sorvex
