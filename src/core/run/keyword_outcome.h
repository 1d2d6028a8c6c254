// KeywordOutcome: what one keyword's search of a run really saw. The run keeps one per
// keyword it paged (TRunState::Outcomes, SearchRun::Outcomes()); the status line, the
// summary panel, the reminder, sorvex-cli and the run log read it, so that a search whose
// pages could not all be read, or whose sightings could not be stored, is never reported
// as a finished one.
#pragma once

#include <cstdint>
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

} // namespace sorvex
