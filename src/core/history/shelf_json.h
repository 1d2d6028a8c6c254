// The shelf views as the command line prints them (JSON Lines) and the competitor page
// exports them (CSV).
#pragma once

#include "core/history/shelf_competitors.h"
#include "core/history/shelf_explain.h"
#include "core/history/shelf_share.h"
#include "core/support/json_line.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvex {

// A share or an average as JSON and CSV write it: at most four decimals, no trailing
// zeros ("0.25", "1", "0.0455").
std::string NumberText(double value);

// {"Page1":{"Own","All","Share","OwnOrganic","Organic","OwnSponsored","Sponsored"},
//  "Pages":{...}}, or null.
std::string ShelfShareJson(const std::optional<TShelfShare>& share);

JsonLine ShelfMoveJson(const TShelfMove& move);
JsonLine CompetitorJson(const TCompetitor& shop);
JsonLine MoveReasonJson(const TMoveReason& reason);

// The competitor table's CSV: titles, then one line per shop.
std::vector<std::string> CompetitorTitles();
std::string CompetitorCsvLine(const TCompetitor& shop);

} // namespace sorvex
