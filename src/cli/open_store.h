// Opening the ranking store for a command.
#pragma once

#include "core/store/rank_store.h"

namespace sorvex::cli {

// Opens (creates or upgrades) the store; a store that cannot open is of no use to a
// command, so the failure becomes DbError naming the file.
void OpenStoreOrThrow(RankStore& store);
// The same for a command that only reads (RankStore::OpenForReading).
void OpenStoreForReadingOrThrow(RankStore& store);

} // namespace sorvex::cli
