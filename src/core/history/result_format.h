// Text forms of query rows: JSON values, CSV fields (RFC 4180) and display widths for
// aligned tables. Shared by the command line and the window's export.
#pragma once

#include "core/support/json_text.h"

#include "core/history/result_table.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// A cell as a JSON value: numbers as numbers, texts as strings, NULL as null.
std::string JsonCell(const ResultTable& table, size_t row, size_t column);
// One row as a JSON object keyed by the table's column names.
std::string JsonRow(const ResultTable& table, size_t row);

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);
// Fields joined by commas, ended by CRLF.
std::string CsvLine(const std::vector<std::string>& fields);
// The header line of titles and then the rows, in the order given (every row when empty).
void WriteCsv(std::ostream& out, const std::vector<std::string>& titles,
              const ResultTable& table, const std::vector<size_t>& order = {});

// Columns a text takes in a terminal: 2 for East Asian wide characters, else 1.
size_t DisplayWidth(std::string_view utf8);
// The titles and rows as blank-aligned columns, one line each.
void WriteAlignedTable(std::ostream& out, const std::vector<std::string>& titles,
                       const ResultTable& table);

} // namespace sorvex
