// Checks on the texts the commands put into the program's boxes: what the boxes could never
// hold is refused (UsageError, exit code 2) before anything is read, saved or requested.
#pragma once

#include "core/support/date_time.h"

#include <optional>
#include <string>

namespace sorvex::cli {

// Text that is not UTF-8 (a GBK terminal's, say): saved or bound, each of its bytes would
// become "?".
void RequireUtf8Text(const std::string& text, const std::string& option);

// The IM name, keyword and max-pages text of `keywords add` and `search`: UTF-8; no line
// break inside the IM name or keyword (a search reads the keyword box line by line, so it
// would search other keywords than the one saved); no page count below 0 (the box offers
// 最大值 and page counts, and a negative limit would search no page yet pass for complete).
void CheckPairTexts(const std::string& user, const std::string& keyword, const std::string& pages);

// A date option YYYY-MM-DD; none when not given, refused when it is not such a date.
std::optional<TDateTime> ReadDateOption(const std::string& option, const std::string& text);

} // namespace sorvex::cli
