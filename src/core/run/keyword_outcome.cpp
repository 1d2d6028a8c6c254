/*
 * Builds the Chinese texts that report a keyword whose search was not complete: page lists grouped
 * by reason, the repeated-page and off-market reasons, the blocked reminder, and the short note.
 * IncompleteNote reads a KeywordOutcome, starts from the grouped FailedPagesText and adds one
 * phrase for each flag that is set.
 */
#include "core/run/keyword_outcome.h"

namespace sorvex {
namespace {

// A marketplace that cannot be reached fails every page; five numbers say enough.
constexpr std::size_t kListedPages = 5;

} // namespace

namespace {

// "第2、5页" (at most five numbers, then "等N页").
std::string PagesText(const std::vector<std::int32_t>& pages) {
    // Example: pages {2,5} give "第2、5页"; pages {1..7} give "第1、2、3、4、5页等7页", where the number
    // after 等 is the full count, not the count left over.
    std::string text = "第";
    for (std::size_t i = 0; i < pages.size() && i < kListedPages; ++i) {
        if (i > 0) text += "、";
        text += std::to_string(pages[i]);
    }
    text += "页";
    if (pages.size() > kListedPages) text += "等" + std::to_string(pages.size()) + "页";
    return text;
}

constexpr const char* kUnreadText = "读取失败";

} // namespace

std::string FailedPagesText(const std::vector<std::int32_t>& pages) {
    // An empty result lets callers test for "no failed page" with empty().
    if (pages.empty()) return {};
    return PagesText(pages) + kUnreadText;
}

std::string FailedPagesText(const std::vector<std::int32_t>& pages,
                            const std::map<std::int32_t, std::string>& reasons) {
    // Reasons in the order they first appear, each with its pages.
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> groups;
    // Groups are kept in a vector and searched linearly so they stay in the order their reasons
    // first appear; a map would sort them by reason text instead.
    for (const auto page : pages) {
        const auto found = reasons.find(page);
        // A page with no entry in reasons, or an empty one, joins the plain 读取失败 group.
        const std::string reason =
            found == reasons.end() || found->second.empty() ? kUnreadText : found->second;
        auto group = groups.begin();
        while (group != groups.end() && group->first != reason)
            ++group;
        if (group == groups.end()) {
            groups.push_back({reason, {}});
            // push_back may reallocate the vector, so the iterator is taken again from end()
            // instead of being reused.
            group = groups.end() - 1;
        }
        group->second.push_back(page);
    }
    std::string text;
    // Example: pages {2,3,5} with reasons {3:"页码不符"} give the groups 读取失败:{2,5} and 页码不符:{3}, so
    // the text is "第2、5页读取失败，第3页页码不符".
    for (const auto& [reason, numbers] : groups) {
        if (!text.empty()) text += "，";
        text += PagesText(numbers) + reason;
    }
    return text;
}

std::string RepeatedPageText(std::int32_t earlierPage) {
    return "与第" + std::to_string(earlierPage) + "页重复";
}

std::string OffMarketText(const std::string& host) {
    return "被转到站外（" + host + "）";
}

std::string BlockedReminderText(const std::string& keyword) {
    return "搜索“" + keyword +
           "”时淘宝要求登录或验证，本次搜索已停止。请在浏览器中打开淘宝，登录或完成验证，"
           "然后点击“同步浏览器结果”，再开始搜索。";
}

std::string IncompleteNote(const KeywordOutcome& outcome) {
    // Past this point a page failed, or a stop or record failure happened, so reasons is never
    // empty when it is wrapped below.
    if (outcome.Complete()) return {};
    std::string reasons = FailedPagesText(outcome.PagesFailed, outcome.PageReasons);
    const auto add = [&reasons](const char* reason) {
        if (!reasons.empty()) reasons += "，";
        reasons += reason;
    };
    // The order is the page reasons, then blocked, record failure and stop. Example: page 2 failed
    // and a stop came, giving "（第2页读取失败，搜索已停止，结果不完整）".
    if (outcome.Blocked) add(kBlockedText);
    if (outcome.RecordFailed) add("排名记录保存失败");
    if (outcome.Stopped) add("搜索已停止");
    return "（" + reasons + "，结果不完整）";
}

} // namespace sorvex
