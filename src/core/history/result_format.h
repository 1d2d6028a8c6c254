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
// The same object appended to out; keys: JsonKeys of the table's columns.
void AppendJsonRow(std::string& out, const ResultTable& table, size_t row,
                   const std::vector<std::string>& keys);
// Each column name as a JSON key: its string literal and a colon.
std::vector<std::string> JsonKeys(const std::vector<std::string>& columns);

// True for the columns that hold date-times (DateTime, ListTime, LeftTime, CreateTime).
bool IsDateTimeColumn(std::string_view name);
// A cell as the grid and the table format show it: DisplayText, except that an empty
// date-time (stored as day 0, "1899-12-30 00:00:00:000") shows as an empty text.
std::string GridCellText(const ResultTable& table, size_t row, size_t column);
// A stored date-time text as CSV holds it: cut to the form spreadsheets read
// ("2026-12-13 13:35:05:120" becomes "2026-12-13 13:35:05"), the empty one (day 0) empty.
std::string CsvDateTimeText(std::string stored);
// A cell as CSV holds it: GridCellText, with date-time columns in CsvDateTimeText's form.
std::string CsvCellText(const ResultTable& table, size_t row, size_t column);
// Control characters (C0, DEL, C1) written as escapes ("\n", "\x1b", "\u0085"), and the
// backslash doubled, so that no stored text can move a terminal's cursor or break a line.
std::string EscapeControls(std::string_view utf8);

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);
// Fields joined by commas, ended by CRLF.
std::string CsvLine(const std::vector<std::string>& fields);
// The header line of titles and then the rows (CsvCellText), in the order given (every row
// when empty). Column i holds the table's column named fields[i] (letter case aside; empty
// cells when the table has no such column); with no fields, the table's columns in order.
void WriteCsv(std::ostream& out, const std::vector<std::string>& titles, const ResultTable& table,
              const std::vector<size_t>& order = {}, const std::vector<std::string>& fields = {});
// WriteCsv without the header line: for rows written a batch at a time.
void WriteCsvRows(std::ostream& out, const ResultTable& table, const std::vector<size_t>& order = {},
                  const std::vector<std::string>& fields = {});

// Columns a text takes in a terminal: 2 for East Asian wide characters, else 1.
size_t DisplayWidth(std::string_view utf8);
// The titles and rows (GridCellText, control characters escaped) as blank-aligned
// columns, one line each.
void WriteAlignedTable(std::ostream& out, const std::vector<std::string>& titles,
                       const ResultTable& table);
// The same table for rows that come in batches: the widths start with the titles' and
// every batch widens them; then the title line and each batch's lines are written with
// the final widths.
std::vector<size_t> AlignedTitleWidths(const std::vector<std::string>& titles);
void WidenAlignedColumns(std::vector<size_t>& widths, const ResultTable& rows);
void WriteAlignedTitles(std::ostream& out, const std::vector<size_t>& widths,
                        const std::vector<std::string>& titles);
void WriteAlignedRows(std::ostream& out, const std::vector<size_t>& widths,
                      const ResultTable& rows);
// The same for rows that are texts already (control characters escaped here too).
void WidenAlignedTexts(std::vector<size_t>& widths, const std::vector<std::string>& texts);
void WriteAlignedTexts(std::ostream& out, const std::vector<size_t>& widths,
                       const std::vector<std::string>& texts);

} // namespace sorvex
