/*
 * Turns a failed open of the ranking store into a DbError whose text is the store's open error
 * followed by its file path in parentheses.
 */
#include "cli/open_store.h"

#include "core/support/errors.h"

namespace sorvex::cli {

void OpenStoreOrThrow(RankStore& store) {
    if (!store.OpenRankStore()) {
        throw DbError(store.OpenError() + " (" + store.FilePath() + ")");
    }
}

void OpenStoreForReadingOrThrow(RankStore& store) {
    if (!store.OpenForReading()) {
        throw DbError(store.OpenError() + " (" + store.FilePath() + ")");
    }
}

} // namespace sorvex::cli
