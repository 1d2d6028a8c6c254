// The exports' file writer: the extension the seller left out, the file's shape across
// batches, progress, and a stop that leaves no half-written file behind.
#include "core/history/csv_export.h"
#include "core/history/result_format.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>

namespace sorvex {
namespace {

// Each case pairs an input path with the exact result WithExtension must give, and the rule text
// is streamed into any failure so the broken case is named. The cases show that the extension is
// added only when the final name lacks it. Letter case is ignored when matching. A different
// extension is kept, and ours goes after it. A dot in a folder name does not count. Backslash
// separators are honoured. An empty path comes back empty.
TEST(CsvExport, WithExtensionAddsOnlyWhatIsMissing) {
    struct Case {
        const char* rule;
        const char* path;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"no extension: added", "/home/a/排名", "csv", "/home/a/排名.csv"},
        {"already there: kept", "/home/a/x.csv", "csv", "/home/a/x.csv"},
        {"letter case aside", "/home/a/x.CSV", "csv", "/home/a/x.CSV"},
        {"another extension: ours is added", "/home/a/x.txt", "png", "/home/a/x.txt.png"},
        {"a dot in the folder is not the file's", "/home/a.csv/x", "csv", "/home/a.csv/x.csv"},
        {"the bare extension as a name", "/home/a/.csv", "csv", "/home/a/.csv.csv"},
        {"Windows separators", "C:\\data\\x", "csv", "C:\\data\\x.csv"},
        {"no name: left alone", "", "csv", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithExtension(c.path, c.extension), c.expected) << c.rule;
}

// Serves as the per-batch writer callback. It writes rows first through first+count-1, each a
// CsvLine of the index and one fixed cell. Because every row depends only on its index, one call
// over the whole range rebuilds the body a batched export should produce.
void WriteNumbers(std::ostream& out, std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i)
        out << CsvLine({std::to_string(i), "行"});
}

// The row count gives two full batches and a short third one. If kExportBatchRows were 100, the
// export would write 100, 100 and 3 rows, 203 in all, and written must end at 203.
TEST(CsvExport, WritesEveryRowAcrossBatchesAndReportsThem) {
    test::TempDir dir;
    const std::string path = dir.file("out.csv");
    const std::size_t rows = kExportBatchRows * 2 + 3; // a last batch that is not full
    std::atomic<std::int64_t> written{0};
    std::atomic<bool> stop{false};
    // The last argument hands the writer the progress counter and the stop flag. The stop flag is
    // never raised here, so every batch is written.
    WriteCsvFile(path, {"编号", "名"}, rows, WriteNumbers, {&written, &stop});
    EXPECT_EQ(written.load(), static_cast<std::int64_t>(rows));
    const std::string text = test::ReadWholeFile(path);
    // The expected file is three marker bytes, then the title line, then every row in index order.
    // Equality with this text shows that no batch was skipped, repeated or reordered.
    std::string expected = "\xEF\xBB\xBF" + CsvLine({"编号", "名"});
    std::ostringstream body;
    WriteNumbers(body, 0, rows);
    EXPECT_EQ(text, expected + body.str());

    // No rows: the titles alone.
    WriteCsvFile(path, {"编号"}, 0, WriteNumbers);
    EXPECT_EQ(test::ReadWholeFile(path), "\xEF\xBB\xBF" + CsvLine({"编号"}));
}

TEST(CsvExport, AStopRemovesThePartialFile) {
    test::TempDir dir;
    const std::string path = dir.file("out.csv");
    std::atomic<std::int64_t> written{0};
    std::atomic<bool> stop{false};
    // Stopped after the first batch was written.
    auto stopAfterFirst = [&](std::ostream& out, std::size_t first, std::size_t count) {
        WriteNumbers(out, first, count);
        stop = true;
    };
    EXPECT_THROW(
        WriteCsvFile(path, {"编号"}, kExportBatchRows * 3, stopAfterFirst, {&written, &stop}),
        CsvExportStopped);
    EXPECT_EQ(written.load(), static_cast<std::int64_t>(kExportBatchRows));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The parent folder does not exist, so the file cannot be opened. That is reported as
// std::runtime_error, apart from the stop exception.
TEST(CsvExport, AnUnwritablePathIsAnError) {
    test::TempDir dir;
    EXPECT_THROW(WriteCsvFile(dir.file("no-such-folder/out.csv"), {"编号"}, 1, WriteNumbers),
                 std::runtime_error);
}

} // namespace
} // namespace sorvex
