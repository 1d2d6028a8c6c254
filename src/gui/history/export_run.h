// Both CSV exports (the history's rows and the chart's points) as the window runs them:
// core's writer on a thread of its own behind a progress notice with a cancel button.
#pragma once

#include "core/history/csv_export.h"

#include <QString>

class QWidget;

namespace sorvex {

enum class ExportOutcome { Written, Cancelled, Failed };

// Writes path (the extension already added) through WriteCsvFile. The rows must stay as
// they are until it returns.
ExportOutcome RunCsvExport(
    QWidget* parent, const std::string& path, const std::vector<std::string>& titles,
    std::size_t rows,
    const std::function<void(std::ostream& out, std::size_t first, std::size_t count)>& writeRows);

// The status line's words after an export, and after a cancelled one.
QString ExportedText(std::size_t rows, const QString& path);
QString ExportCancelledText();

} // namespace sorvex
