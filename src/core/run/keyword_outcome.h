// KeywordOutcome: what one keyword's search of a run really saw. The run keeps one per
// keyword it paged (TRunState::Outcomes, SearchRun::Outcomes()); the status line, the
// summary panel, the reminder, sorvex-cli and the run log read it, so that a search whose
// pages could not all be read, or whose sightings could not be stored, is never reported
// as a finished one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorvex {

struct KeywordOutcome {
    std::string KeyWord;
    // Pages whose page data was read (entries counted and handed on).
    std::int32_t PagesRead = 0;
    // 1-based numbers, in order, of the pages that were requested but not read: the fetch
    // failed (error status, time limit, unreachable, body too large) or the page held no
    // readable page data. Each still counted as 44 entries for the ranks after it.
    std::vector<std::int32_t> PagesFailed;
    // Why a page of PagesFailed was not read, in the window's words, for the pages whose
    // reason says more than "读取失败": the page was not the page asked for ("页码不符"),
    // its pager was odd ("页面数据异常"), a redirect led off the marketplace.
    std::map<std::int32_t, std::string> PageReasons;
    // A stop request ended the paging before the keyword's last page.
    bool Stopped = false;
    // Storing the sightings failed: the keyword's transaction was rolled back as a whole,
    // so none of its sightings are kept (counting, summary and list went on).
    bool RecordFailed = false;
    std::string RecordError; // the database's message when RecordFailed
    // A page answered with a sign-in form or a verification check instead of results (it
    // is also in PagesFailed): the session is blocked, and the run stopped there.
    bool Blocked = false;

    // Every page up to the keyword's end was read and its sightings stored.
    bool Complete() const { return PagesFailed.empty() && !Stopped && !RecordFailed; }
    // Some page was not read or the sightings were lost (a stop alone is not a failure).
    bool Failed() const { return !PagesFailed.empty() || RecordFailed; }

    bool operator==(const KeywordOutcome&) const = default;
};

// The short note after an incomplete keyword's reminder and in its summary, e.g.
// "（第2页读取失败，结果不完整）"; empty for a complete keyword.
std::string IncompleteNote(const KeywordOutcome& outcome);

// The status line's word for a run the marketplace blocked.
inline constexpr const char* kBlockedText = "需要登录或验证";
// The reminder of a blocked keyword: what the seller does to unblock the session.
std::string BlockedReminderText(const std::string& keyword);

// "第2、5页读取失败" (at most five numbers, then "等N页"); empty when no page failed.
std::string FailedPagesText(const std::vector<std::int32_t>& pages);

// The same with each page's reason: pages of one reason together, in the order their
// reasons first appear, e.g. "第2、5页读取失败，第3页页码不符".
std::string FailedPagesText(const std::vector<std::int32_t>& pages,
                            const std::map<std::int32_t, std::string>& reasons);

// The reasons of PageReasons.
inline constexpr const char* kPageDataOddText = "页面数据异常"; // the pager's numbers are odd
inline constexpr const char* kWrongPageText = "页码不符";       // another page than asked for
// The page repeats one read earlier for the keyword: "与第1页重复".
std::string RepeatedPageText(std::int32_t earlierPage);
// A redirect pointed off the marketplace: "被转到站外（evil.example）".
std::string OffMarketText(const std::string& host);

} // namespace sorvex
