#include "core/run/keyword_outcome.h"

namespace sorvex {
namespace {

// A marketplace that cannot be reached fails every page; five numbers say enough.
constexpr std::size_t kListedPages = 5;

} // namespace

std::string FailedPagesText(const std::vector<std::int32_t>& pages) {
    if (pages.empty()) return {};
    std::string text = "第";
    for (std::size_t i = 0; i < pages.size() && i < kListedPages; ++i) {
        if (i > 0) text += "、";
        text += std::to_string(pages[i]);
    }
    text += "页";
    if (pages.size() > kListedPages) text += "等" + std::to_string(pages.size()) + "页";
    return text + "读取失败";
}

std::string BlockedReminderText(const std::string& keyword) {
    return "搜索“" + keyword +
           "”时淘宝要求登录或验证，本次搜索已停止。请在浏览器中打开淘宝，登录或完成验证，"
           "然后点击“同步浏览器结果”，再开始搜索。";
}

std::string IncompleteNote(const KeywordOutcome& outcome) {
    if (outcome.Complete()) return {};
    std::string reasons = FailedPagesText(outcome.PagesFailed);
    const auto add = [&reasons](const char* reason) {
        if (!reasons.empty()) reasons += "，";
        reasons += reason;
    };
    if (outcome.Blocked) add(kBlockedText);
    if (outcome.RecordFailed) add("排名记录保存失败");
    if (outcome.Stopped) add("搜索已停止");
    return "（" + reasons + "，结果不完整）";
}

} // namespace sorvex
