/*
 * Writes export files and fixes up their names. WriteCsvFile writes the byte-order mark and title
 * line, then calls the caller's writeRows for one batch of rows at a time. It checks the stop flag
 * before each batch and publishes the running row count after it.
 */
#include "core/history/csv_export.h"

#include "core/history/result_format.h"
#include "core/support/text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace sorvex {

std::string WithExtension(std::string path, std::string_view extension) {
    const std::string ending = "." + LowerAscii(extension);
    const std::size_t slash = path.find_last_of("/\\");
    // A path ending in a separator has an empty name and gets no extension.
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // The name must be longer than the ending, so a file named just ".csv" becomes ".csv.csv".
    const bool has = name.size() > ending.size() &&
                     LowerAscii(name.substr(name.size() - ending.size())) == ending;
    if (!has && !name.empty()) path += ending;
    return path;
}

void WriteCsvFile(
    const std::string& path, const std::vector<std::string>& titles, std::size_t rows,
    const std::function<void(std::ostream& out, std::size_t first, std::size_t count)>& writeRows,
    const TExportProgress& progress) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << "\xEF\xBB\xBF" << CsvLine(titles);
    // The loop also ends once the stream has failed; the flush check below then throws.
    for (std::size_t first = 0; first < rows && out; first += kExportBatchRows) {
        if (progress.Stop != nullptr && progress.Stop->load()) {
            out.close();
            std::remove(path.c_str());
            throw CsvExportStopped();
        }
        // For example, 10000 rows give batches of 4096, 4096 and 1808.
        const std::size_t count = std::min(kExportBatchRows, rows - first);
        writeRows(out, first, count);
        if (progress.Written != nullptr)
            progress.Written->store(static_cast<std::int64_t>(first + count));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

} // namespace sorvex
