/*
 * Turns ResultTable cells into the texts exports write: JSON values and objects, RFC 4180 CSV
 * lines and blank-aligned terminal tables. Grid and table output read cells through GridCellText,
 * which blanks empty date-times; CSV reads them through CsvCellText, which also cuts date-times
 * for spreadsheets. Aligned output takes two passes: widths start from the titles, each row's
 * escaped text widens them, and only then are lines written, so batch callers must widen over
 * every batch before writing any. Column names are matched without ASCII case.
 */
#include "core/history/result_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace sorvex {
namespace {

// Code point of the UTF-8 sequence at text[i], advancing i; invalid bytes count as one.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    // The lead byte decides how many continuation bytes follow, and their bits are taken
    // unchecked. For C3 A9: extra 1, cp 0x03, then (0x03 << 6) | 0x29 = 0xE9. A sequence cut short
    // by the text's end returns the bits read so far.
    const auto byte = static_cast<unsigned char>(text[i++]);
    int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? byte & 0x07 : extra == 2 ? byte & 0x0F : byte & 0x1F;
    if (extra == 0) return byte;
    while (extra-- > 0 && i < text.size()) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

char AsciiLower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Column names compared without regard to ASCII case (asked for every cell written: no
// locale lookups).
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

constexpr size_t kNoColumn = static_cast<size_t>(-1);

// The first column whose name matches, or kNoColumn, which WriteCsvRows turns into empty cells.
size_t ColumnNamed(const ResultTable& table, std::string_view name) {
    for (size_t c = 0; c < table.ColumnCount(); ++c) {
        if (SameLetters(table.Columns()[c], name)) return c;
    }
    return kNoColumn;
}

// The stored text of the date-time 0: what the recorder writes for a time the page lacked.
constexpr std::string_view kZeroDateTime = "1899-12-30 00:00:00";

} // namespace

bool IsDateTimeColumn(std::string_view name) {
    // Asked for every cell written: most names fail on their length or last letter.
    if ((name.size() != 8 && name.size() != 10) || AsciiLower(name.back()) != 'e') return false;
    // The length and last-letter test above passes all four names: they have 8 or 10 letters and
    // end in e.
    for (const std::string_view known : {"DateTime", "ListTime", "LeftTime", "CreateTime"}) {
        if (SameLetters(name, known)) return true;
    }
    return false;
}

std::string GridCellText(const ResultTable& table, size_t row, size_t column) {
    std::string text = table.DisplayText(row, column);
    // rfind(..., 0) == 0 is a prefix test, so the stored form with milliseconds also matches; the
    // column bound is checked before Columns() is indexed.
    if (column < table.ColumnCount() && IsDateTimeColumn(table.Columns()[column]) &&
        text.rfind(kZeroDateTime, 0) == 0) {
        text.clear();
    }
    return text;
}

std::string CsvDateTimeText(std::string stored) {
    // Texts shorter than 20 bytes or without the separators at 4, 10 and 19 come back unchanged.
    if (stored.rfind(kZeroDateTime, 0) == 0) {
        stored.clear();
    } else if (stored.size() > 19 && (stored[19] == ':' || stored[19] == '.') &&
               stored[10] == ' ' && stored[4] == '-') {
        // "yyyy-mm-dd hh:nn:ss" followed by ":zzz" (or ".zzz"): spreadsheets read the
        // first part.
        stored.resize(19);
    }
    return stored;
}

std::string CsvCellText(const ResultTable& table, size_t row, size_t column) {
    if (IsDateTimeColumn(table.Columns()[column])) {
        return CsvDateTimeText(table.DisplayText(row, column));
    }
    return table.DisplayText(row, column);
}

std::string EscapeControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    char buffer[8];
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Backslashes are doubled, so an escape in the output cannot be confused with stored text
        // that held a backslash.
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Four characters such as \x1b, which fit the 8-byte buffer with its terminator.
            std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
            out += buffer;
        } else if (byte == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // U+0080..U+009F: the C1 controls, which terminals also obey.
            std::snprintf(buffer, sizeof buffer, "\\u%04x",
                          static_cast<unsigned char>(utf8[i + 1]));
            out += buffer;
            ++i;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::string JsonCell(const ResultTable& table, size_t row, size_t column) {
    // Integers and finite reals are written bare, texts as JSON strings, and NULL and non-finite
    // reals as null.
    switch (table.TypeAt(row, column)) {
    case ResultTable::Type::Integer:
        return std::to_string(table.IntegerAt(row, column));
    case ResultTable::Type::Real: {
        // JSON has no infinities or NaN.
        if (!std::isfinite(table.RealAt(row, column))) return "null";
        return table.DisplayText(row, column);
    }
    case ResultTable::Type::Text:
        return JsonString(table.TextAt(row, column));
    case ResultTable::Type::Null:
        break;
    }
    return "null";
}

std::string JsonRow(const ResultTable& table, size_t row) {
    std::string out;
    // Keys are built afresh on each call; row loops should build JsonKeys once and call
    // AppendJsonRow.
    AppendJsonRow(out, table, row, JsonKeys(table.Columns()));
    return out;
}

std::vector<std::string> JsonKeys(const std::vector<std::string>& columns) {
    std::vector<std::string> keys;
    for (const auto& column : columns) {
        keys.push_back(JsonString(column));
        keys.back() += ':';
    }
    return keys;
}

void AppendJsonRow(std::string& out, const ResultTable& table, size_t row,
                   const std::vector<std::string>& keys) {
    out += '{';
    for (size_t c = 0; c < table.ColumnCount(); ++c) {
        if (c > 0) out += ',';
        // keys must hold one entry per column, in column order.
        out += keys[c];
        // Texts are escaped straight into out, without the temporary string JsonCell makes.
        if (table.TypeAt(row, c) == ResultTable::Type::Text) {
            AppendJsonString(out, table.TextAt(row, c));
        } else {
            out += JsonCell(table, row, c);
        }
    }
    out += '}';
}

std::string CsvField(std::string_view text) {
    // Only a comma, a quote, CR or LF forces quoting; leading or trailing blanks stay unquoted.
    const bool plain = std::none_of(text.begin(), text.end(), [](char ch) {
        return ch == ',' || ch == '"' || ch == '\r' || ch == '\n';
    });
    if (plain) return std::string(text);
    std::string out = "\"";
    for (char ch : text) {
        // Quotes are doubled inside the quoted field: a"b becomes "a""b".
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += CsvField(fields[i]);
    }
    // Records end with CRLF, the last one too.
    out += "\r\n";
    return out;
}

void WriteCsv(std::ostream& out, const std::vector<std::string>& titles, const ResultTable& table,
              const std::vector<size_t>& order, const std::vector<std::string>& fields) {
    out << CsvLine(titles);
    WriteCsvRows(out, table, order, fields);
}

void WriteCsvRows(std::ostream& out, const ResultTable& table, const std::vector<size_t>& order,
                  const std::vector<std::string>& fields) {
    // Field names are resolved to column indexes once, before the rows, not per cell.
    std::vector<size_t> columns;
    if (fields.empty()) {
        for (size_t c = 0; c < table.ColumnCount(); ++c)
            columns.push_back(c);
    } else {
        for (const auto& name : fields)
            columns.push_back(ColumnNamed(table, name));
    }
    // order lists the table rows to write, in sequence; when empty, every row is written in table
    // order.
    const size_t rows = order.empty() ? table.RowCount() : order.size();
    std::vector<std::string> cells(columns.size());
    for (size_t i = 0; i < rows; ++i) {
        const size_t row = order.empty() ? i : order[i];
        for (size_t c = 0; c < columns.size(); ++c) {
            cells[c] =
                columns[c] == kNoColumn ? std::string() : CsvCellText(table, row, columns[c]);
        }
        out << CsvLine(cells);
    }
}

size_t DisplayWidth(std::string_view utf8) {
    size_t width = 0;
    // Each code point counts 1 or 2; combining marks and zero-width characters get no special
    // width.
    for (size_t i = 0; i < utf8.size();)
        width += IsWide(NextCodePoint(utf8, i)) ? 2 : 1;
    return width;
}

std::vector<size_t> AlignedTitleWidths(const std::vector<std::string>& titles) {
    std::vector<size_t> widths(titles.size());
    for (size_t c = 0; c < titles.size(); ++c)
        widths[c] = DisplayWidth(titles[c]);
    return widths;
}

void WidenAlignedColumns(std::vector<size_t>& widths, const ResultTable& rows) {
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        for (size_t c = 0; c < widths.size() && c < rows.ColumnCount(); ++c) {
            // Measured on the same escaped GridCellText that WriteAlignedRows prints, since the
            // padding there subtracts the cell's width from this one.
            widths[c] = std::max(widths[c], DisplayWidth(EscapeControls(GridCellText(rows, r, c))));
        }
    }
}

namespace {

// One line of cells padded to the widths, trailing blanks cut.
template <typename CellText>
void WriteAlignedLine(std::ostream& out, const std::vector<size_t>& widths, CellText cellText) {
    std::string text;
    for (size_t c = 0; c < widths.size(); ++c) {
        const std::string cell = cellText(c);
        text += cell;
        // Two blanks separate columns and the last column is not padded: with widths {4, 3}, the
        // cell ab is followed by 4 - 2 + 2 = 4 blanks. widths[c] must be at least the cell's
        // width.
        if (c + 1 < widths.size()) text.append(widths[c] - DisplayWidth(cell) + 2, ' ');
    }
    // Also removes padding after empty cells at the line's end; a line of blanks becomes empty,
    // since npos + 1 is 0.
    text.erase(text.find_last_not_of(' ') + 1);
    text += '\n';
    out << text;
}

} // namespace

void WriteAlignedTitles(std::ostream& out, const std::vector<size_t>& widths,
                        const std::vector<std::string>& titles) {
    WriteAlignedLine(out, widths, [&](size_t c) { return EscapeControls(titles[c]); });
}

void WriteAlignedRows(std::ostream& out, const std::vector<size_t>& widths,
                      const ResultTable& rows) {
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        WriteAlignedLine(out, widths, [&](size_t c) {
            // Columns the batch lacks print empty, just as WidenAlignedColumns skips them.
            return c < rows.ColumnCount() ? EscapeControls(GridCellText(rows, r, c)) : "";
        });
    }
}

void WidenAlignedTexts(std::vector<size_t>& widths, const std::vector<std::string>& texts) {
    for (size_t c = 0; c < widths.size() && c < texts.size(); ++c)
        widths[c] = std::max(widths[c], DisplayWidth(EscapeControls(texts[c])));
}

void WriteAlignedTexts(std::ostream& out, const std::vector<size_t>& widths,
                       const std::vector<std::string>& texts) {
    WriteAlignedLine(out, widths,
                     [&](size_t c) { return c < texts.size() ? EscapeControls(texts[c]) : ""; });
}

void WriteAlignedTable(std::ostream& out, const std::vector<std::string>& titles,
                       const ResultTable& table) {
    // Every row is measured before the first line is written, so all lines share the final widths.
    std::vector<size_t> widths = AlignedTitleWidths(titles);
    WidenAlignedColumns(widths, table);
    WriteAlignedTitles(out, widths, titles);
    WriteAlignedRows(out, widths, table);
}

} // namespace sorvex
