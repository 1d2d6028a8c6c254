/*
 * Counts a run's shelf entries and how many of them belong to one seller, with page 1 kept apart
 * from all pages read and sponsored entries apart from organic ones. ShareOfRun reads the run's
 * entries through the reader and passes them to ShareOfShelf.
 */
#include "core/history/shelf_share.h"

namespace sorvex {

double ShareOf(const TShelfCount& count) {
    return count.All > 0 ? static_cast<double>(count.Own) / count.All : 0.0;
}

std::optional<TShelfShare> ShareOfShelf(const std::vector<TShelfSighting>& entries,
                                        ShelfReader& reader, const std::string& seller) {
    if (entries.empty()) return std::nullopt;
    TShelfShare share;
    for (const auto& e : entries) {
        const bool own = SameSeller(reader.Goods(e.Goods).Shop, seller);
        // Every entry is counted in Pages, and a page-1 entry is also counted in Page1, so the
        // Pages counts always include page 1.
        for (TShelfPart* part : {&share.Pages, e.Page == 1 ? &share.Page1 : nullptr}) {
            if (part == nullptr) continue;
            TShelfCount& count = e.Sponsored() ? part->Sponsored : part->Organic;
            ++count.All;
            if (own) ++count.Own;
        }
    }
    return share;
}

std::optional<TShelfShare> ShareOfRun(ShelfReader& reader, std::int64_t run,
                                      const std::string& seller) {
    return ShareOfShelf(reader.Entries(run), reader, seller);
}

} // namespace sorvex
