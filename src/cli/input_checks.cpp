#include "cli/input_checks.h"

#include "cli/cli_context.h"
#include "core/support/gbk.h"
#include "core/support/text.h"

namespace sorvex::cli {
namespace {

// Line ends around the text are trimmed by the save like blanks; only inner ones split.
void CheckOneLine(const std::string& text, const std::string& option) {
    RequireUtf8Text(text, option);
    if (Trim(text).find_first_of("\r\n") != std::string::npos) {
        throw UsageError(option + " must be one line");
    }
}

} // namespace

void RequireUtf8Text(const std::string& text, const std::string& option) {
    if (!IsUtf8(text)) throw UsageError(option + " must be UTF-8 text");
}

void CheckPairTexts(const std::string& user, const std::string& keyword, const std::string& pages) {
    CheckOneLine(user, "--user");
    CheckOneLine(keyword, "--keyword");
    RequireUtf8Text(pages, "--pages");
    // Any other text counts as 最大值 (0), as the save reads it.
    if (ToIntDef(pages, 0) < 0) {
        throw UsageError("--pages must be 最大值 or a page count of at least 0: " + pages);
    }
}

std::optional<TDateTime> ReadDateOption(const std::string& option, const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto date = TextToDateTime(text);
    if (text.size() != 10 || !date)
        throw UsageError(option + " must be a date YYYY-MM-DD: " + text);
    return date;
}

} // namespace sorvex::cli
