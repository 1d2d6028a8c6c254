/*
 * Runs a CSV export through RunWithProgress: a progress text counts rows written against the
 * total, and the writer receives the shared row counter and stop flag to update and check. Every
 * ending is folded into one of three outcomes for the caller.
 */
#include "gui/history/export_run.h"

#include "gui/widgets/busy_work.h"

namespace sorvex {

ExportOutcome RunCsvExport(
    QWidget* parent, const std::string& path, const std::vector<std::string>& titles,
    std::size_t rows,
    const std::function<void(std::ostream& out, std::size_t first, std::size_t count)>& writeRows) {
    const auto total = static_cast<std::int64_t>(rows);
    try {
        const bool ended = RunWithProgress(
            parent,
            [total](std::int64_t done) {
                return QStringLiteral("正在导出：已写入 %1 / %2 行").arg(done).arg(total);
            },
            total,
            [&](const std::atomic<bool>& stop, std::atomic<std::int64_t>& done) {
                WriteCsvFile(path, titles, rows, writeRows, {&done, &stop});
            });
        // A false return from RunWithProgress counts as cancelled. CsvExportStopped from the
        // writer is also cancelled, while any other std::exception is a failure; exceptions of
        // other types propagate.
        return ended ? ExportOutcome::Written : ExportOutcome::Cancelled;
    } catch (const CsvExportStopped&) {
        return ExportOutcome::Cancelled;
    } catch (const std::exception&) {
        return ExportOutcome::Failed;
    }
}

QString ExportedText(std::size_t rows, const QString& path) {
    return QStringLiteral("已导出 %1 条记录到 %2").arg(rows).arg(path);
}

QString ExportCancelledText() {
    return QStringLiteral("导出已取消");
}

} // namespace sorvex
