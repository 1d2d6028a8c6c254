// What the search run reads and writes on the main window besides the keyword boxes, the
// search options and the result list: the run's controls, the "采集全部关键字" box, the
// hidden bucket box, the summary panel, reminders and the interval box. The window
// program implements it with its widgets; the CLI and the tests use MemorySearchRunView.
#pragma once

#include "core/history/rank_changes.h"
#include "core/parse/search_summary.h"
#include "core/run/keyword_outcome.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// The controls whose enabled state a run switches.
enum class RunControl {
    Start,         // "开始搜索"
    Stop,          // "停止搜索"
    AllKeyWords,   // "采集全部关键字"
    AllWangWang,   // "采集全部旺旺"
    SavePair,      // "保存关键字"
    DeletePair,    // "删除关键字"
    DownloadGoods, // the shop-goods download button
    PageLimit,     // "只搜索前 N 页"
    KeyWord,
    UserName,
    Category, // "搜索属性"
    SearchType,
    Location,
};

class SearchRunView {
public:
    virtual ~SearchRunView() = default;
    virtual bool AllKeyWordsTicked() const = 0;    // "采集全部关键字"
    virtual std::string BucketBoxText() const = 0; // the hidden bucket box ("随机")
    virtual void SetControlEnabled(RunControl control, bool enabled) = 0;
    // The summary panel of the keyword searched last, with what its search saw.
    virtual void ShowSummary(const TCountInfo& count, const TLinkInfo& link,
                             const KeywordOutcome& outcome) = 0;
    // A keyword whose paging a stop request ended: no summary, no reminder follow.
    virtual void ShowStopped(const KeywordOutcome& outcome) = 0;
    // A keyword's sightings could not be stored (the database's message). Told once per
    // failing keyword, while the run goes on.
    virtual void ShowRunError(std::string_view message) = 0;
    // A reminder window (and its row in the reminder history).
    virtual void ShowReminder(std::string_view title, std::string_view text, int tag, int kind) = 0;
    // The interval box "间隔分钟" of the automatic search.
    virtual void ShowAutoSearchMinutes(int minutes) = 0;
    // After the summary: own goods of the previous complete run that this one did not
    // see (compared is false after an incomplete run, when nothing was compared).
    virtual void ShowDropped(bool compared, bool hadPreviousRun,
                             const std::vector<TRankMove>& dropped) = 0;
    // Before the summary of a keyword whose drop-out or fall was searched again: which of
    // those moves the confirming search bore out. Only those are shown and alerted.
    virtual void ShowConfirmation(const TConfirmation&) {}
};

struct TReminder {
    std::string Title;
    std::string Text;
    int Tag = 0;
    int Kind = 0;
};

// Plain values: what a window would show, kept for the CLI and the tests.
class MemorySearchRunView : public SearchRunView {
public:
    bool AllKeyWordsTicked() const override { return searchAll; }
    std::string BucketBoxText() const override { return bucketBox; }
    void SetControlEnabled(RunControl control, bool enabled) override { controls[control] = enabled; }
    void ShowSummary(const TCountInfo& count, const TLinkInfo& link,
                     const KeywordOutcome& outcome) override {
        summaries.push_back({count, link});
        outcomes.push_back(outcome);
    }
    void ShowStopped(const KeywordOutcome& outcome) override { outcomes.push_back(outcome); }
    void ShowRunError(std::string_view message) override { errors.emplace_back(message); }
    void ShowReminder(std::string_view title, std::string_view text, int tag, int kind) override {
        reminders.push_back({std::string(title), std::string(text), tag, kind});
    }
    void ShowAutoSearchMinutes(int minutes) override { autoSearchMinutes = minutes; }
    void ShowDropped(bool compared, bool hadPreviousRun,
                     const std::vector<TRankMove>& moves) override {
        droppedShown.push_back({compared, hadPreviousRun, moves});
    }
    void ShowConfirmation(const TConfirmation& confirmation) override {
        confirmations.push_back(confirmation);
    }

    bool searchAll = false;
    std::string bucketBox = "随机";
    std::map<RunControl, bool> controls;
    std::vector<std::pair<TCountInfo, TLinkInfo>> summaries;
    std::vector<KeywordOutcome> outcomes; // as shown: with a summary, or as stopped
    std::vector<std::string> errors;
    std::vector<TReminder> reminders;
    int autoSearchMinutes = 10;
    struct TDroppedShown {
        bool compared = false;
        bool hadPreviousRun = false;
        std::vector<TRankMove> dropped;
    };
    std::vector<TDroppedShown> droppedShown;
    std::vector<TConfirmation> confirmations;
};

} // namespace sorvex
