// SqliteStatement::ColumnCell, inline for the loops that read every cell of a large result.
#pragma once

#include "core/store/sqlite_db.h"

#include <cstddef>
#include <sqlite3.h>

namespace sorvex {

inline SqliteStatement::Cell SqliteStatement::ColumnCell(int column) const {
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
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
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
        // An empty value has no bytes at all; readers may still copy from the pointer.
        cell.bytes = bytes != nullptr ? std::string_view(bytes, size) : std::string_view("");
    }
    }
    return cell;
}

} // namespace sorvex
