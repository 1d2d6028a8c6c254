/*
 * Turns the shelf views into the text the command line prints and the competitor export writes:
 * share of shelf, a goods' move between two runs, a shop's standing and a move's reason as JSON
 * lines, and the competitor table as CSV. Every share and average goes through NumberText, so JSON
 * and CSV show the same digits. Ranks and pages of 0 become null. An absent optional number is
 * null in JSON and an empty cell in CSV.
 */
#include "core/history/shelf_json.h"

#include "core/history/result_format.h"

#include <cstdio>

namespace sorvex {
namespace {

// A rank or page of 0 (or below) means the goods was not in that run, so it is written as null
// rather than as a misleading 0.
std::optional<std::int64_t> Rank(std::int32_t rank) {
    if (rank > 0) return rank;
    return std::nullopt;
}

// The share is passed to Raw as NumberText gives it, so it appears as a bare number with at most
// four decimals.
JsonLine CountJson(const TShelfPart& part) {
    const TShelfCount both = part.Both();
    return JsonLine()
        .Add("Own", both.Own)
        .Add("All", both.All)
        .Raw("Share", NumberText(ShareOf(both)))
        .Add("OwnOrganic", part.Organic.Own)
        .Add("Organic", part.Organic.All)
        .Add("OwnSponsored", part.Sponsored.Own)
        .Add("Sponsored", part.Sponsored.All);
}

std::string OptionalNumber(const std::optional<double>& value) {
    return value ? NumberText(*value) : "null";
}

} // namespace

// "%.4f" rounds to four decimals, then trailing zeros and a bare point are cut: 0.25 prints
// "0.2500" and becomes "0.25"; 1.0 prints "1.0000" and becomes "1".
std::string NumberText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A small negative value such as -0.00001 prints "-0.0000", which is trimmed to "-0"; it is
    // written as "0".
    return text == "-0" ? "0" : text;
}

std::string ShelfShareJson(const std::optional<TShelfShare>& share) {
    if (!share) return "null";
    return JsonLine().Add("Page1", CountJson(share->Page1)).Add("Pages", CountJson(share->Pages)).Str();
}

JsonLine ShelfMoveJson(const TShelfMove& m) {
    return JsonLine()
        .Add("GoodId", m.GoodId)
        .Add("Title", m.Title)
        .Add("Shop", m.Shop)
        .Add("PrevRank", Rank(m.PrevRank))
        .Add("Rank", Rank(m.Rank))
        .Add("PrevPage", Rank(m.PrevPage))
        .Add("Page", Rank(m.Page))
        .Add("PrevPrice", m.PrevPrice)
        .Add("Price", m.Price)
        .Add("PrevSales", m.PrevSales)
        .Add("Sales", m.Sales);
}

// The change is worked out here and not stored: a share of 0.3 against 0.25 before gives "0.05";
// it is null when there is no previous share.
JsonLine CompetitorJson(const TCompetitor& c) {
    return JsonLine()
        .Add("Shop", c.Shop)
        .Add("Own", c.Own)
        .Add("GoodsShown", c.GoodsShown)
        .Add("BestRank", c.BestRank)
        .Raw("AverageRank", NumberText(c.AverageRank))
        .Add("Runs", c.Runs)
        .Add("Page1Entries", c.Page1Entries)
        .Raw("Page1Share", NumberText(c.Page1Share))
        .Raw("PrevPage1Share", OptionalNumber(c.PrevPage1Share))
        .Raw("Page1ShareChange",
             OptionalNumber(c.PrevPage1Share ? std::optional(c.Page1Share - *c.PrevPage1Share)
                                             : std::nullopt))
        .Raw("PrevAverageRank", OptionalNumber(c.PrevAverageRank));
}

// The Kind, Weight and Text fields are always written; the others depend on the kind. OwnChange
// writes Goods as one object, while PassedBy and OwnGoodsAhead write Goods as a list of the
// passers.
JsonLine MoveReasonJson(const TMoveReason& r) {
    JsonLine json;
    json.Add("Kind", MoveReasonKindName(r.Kind)).Raw("Weight", NumberText(r.Weight));
    switch (r.Kind) {
    case MoveReasonKind::OwnChange:
        json.Add("Goods", ShelfMoveJson(r.Goods)).Add("PrevTitle", r.PrevTitle);
        break;
    case MoveReasonKind::PassedBy:
    case MoveReasonKind::OwnGoodsAhead: {
        std::vector<JsonLine> goods;
        for (const auto& p : r.Passers) goods.push_back(ShelfMoveJson(p));
        json.Add("Goods", goods);
        break;
    }
    case MoveReasonKind::MoreSponsored:
        json.Add("PrevSponsored", r.PrevSponsored).Add("Sponsored", r.Sponsored);
        break;
    case MoveReasonKind::Reshuffle:
        json.Add("Changed", r.Changed).Add("Top", r.Top);
        break;
    }
    return json.Add("Text", MoveReasonText(r));
}

// These titles follow the order of CompetitorCsvLine's cells, so a change to one must be made to
// the other.
std::vector<std::string> CompetitorTitles() {
    return {"店铺", "本店", "展现宝贝数", "最好排名", "平均排名", "出现次数", "首页条数",
            "首页占比", "上期首页占比", "占比变化"};
}

std::string CompetitorCsvLine(const TCompetitor& c) {
    // Like the previous-share cell, the change cell is empty when there is no previous share. The
    // own cell is "是" for the seller's shop and empty otherwise.
    const auto change = c.PrevPage1Share ? NumberText(c.Page1Share - *c.PrevPage1Share) : "";
    return CsvLine({c.Shop, c.Own ? "是" : "", std::to_string(c.GoodsShown),
                    std::to_string(c.BestRank), NumberText(c.AverageRank), std::to_string(c.Runs),
                    std::to_string(c.Page1Entries), NumberText(c.Page1Share),
                    c.PrevPage1Share ? NumberText(*c.PrevPage1Share) : "", change});
}

} // namespace sorvex
