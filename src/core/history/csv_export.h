// Writing an export to a file, for the history's CSV and the chart's: UTF-8 with a
// byte-order mark (spreadsheet programs then read it as UTF-8), a title line, then the
// rows a batch at a time, so that the window can show how far it got and stop it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// The export was stopped through its flag; the partial file is gone.
class CsvExportStopped : public std::runtime_error {
public:
    CsvExportStopped() : std::runtime_error("the export was stopped") {}
};

// The path with "." + extension added when its file name does not already end in it
// (letter case aside): the seller typed a name and left the extension to us.
std::string WithExtension(std::string path, std::string_view extension);

struct TExportProgress {
    std::atomic<std::int64_t>* Written = nullptr; // rows written so far
    const std::atomic<bool>* Stop = nullptr;      // checked between batches
};

// Rows per batch: small enough to stop within a blink, large enough to cost nothing.
inline constexpr std::size_t kExportBatchRows = 4096;

// Writes path: the byte-order mark, CsvLine(titles), then rows [0, rows) through
// writeRows(out, first, count), a batch at a time. Throws CsvExportStopped (removing the
// file) when stop turns true, std::runtime_error when the file cannot be written.
void WriteCsvFile(
    const std::string& path, const std::vector<std::string>& titles, std::size_t rows,
    const std::function<void(std::ostream& out, std::size_t first, std::size_t count)>& writeRows,
    const TExportProgress& progress = {});

} // namespace sorvex
