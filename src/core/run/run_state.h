// The run state of a search, shared by the search run, the address builder, the page
// parser, the recorder and the summary. Values after start-up are the defaults here.
#pragma once

#include "core/run/keyword_outcome.h"
#include "core/support/date_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvex {

struct TRunState {
    bool ShowAll = false;       // "-SHOWALL" on the command line
    bool Searching = false;     // a run is in progress
    bool StopRequested = false; // the run stops at its next check

    std::string RunUserName;    // trimmed IM-name box text when the run started
    std::string RunKeyWord;     // keyword being searched
    std::int32_t RunKeyWordNo = 0;
    std::int32_t RunKeyWordCount = 0;

    std::int32_t PageLimit = 0; // of the current keyword
    std::int32_t CurPage = 0;   // pages addressed so far for the current keyword
    std::int32_t TotalPage = 100;
    std::int32_t PageSize = 0;
    std::string SearchUrl;      // address of the next page; empty when there is none
    std::int32_t RunGoodCount = 0;

    std::string RequestBucket;  // result bucket sent with searches
    std::int32_t SortIndex = 0; // 0..5, chosen with the sort buttons
    std::string BucketIdText = "3";
    std::string BucketCellText = "79";

    // One per keyword the current (or last) run paged, in order; emptied when a run starts.
    std::vector<KeywordOutcome> Outcomes;
    bool RunStopped = false; // the last run was ended by a stop request
    // The keyword line that ended the last run because the keyword list does not know it
    // ("" when none did): the lines after it were not searched.
    std::string UnlistedKeyWord;

    std::int64_t LastRunMs = 0;
    TDateTime RunStartTime = 0;
    TDateTime RunEndTime = 0;
    bool RunDone = false; // a run has ended since start-up
};

} // namespace sorvex
