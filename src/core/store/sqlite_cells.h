// SqliteStatement::ValueCell, inline for the loops that read every cell of a large result.
#pragma once

#include "core/store/sqlite_db.h"

#include <cstddef>
#include <sqlite3.h>

namespace sorvex {

inline SqliteStatement::Cell SqliteStatement::ValueCell(sqlite3_value* value) {
    Cell cell;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        cell.kind = Cell::Integer;
        cell.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        cell.kind = Cell::Real;
        cell.real = sqlite3_value_double(value);
        break;
    case SQLITE_NULL:
        break;
    default: {
        cell.kind = Cell::Text;
        // The length first: in a UTF-8 file (every file the program makes) it converts
        // nothing, and the many empty texts then need no second call.
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
        cell.bytes =
            size == 0 ? std::string_view("")
                      : std::string_view(static_cast<const char*>(sqlite3_value_blob(value)), size);
    }
    }
    return cell;
}

} // namespace sorvex
