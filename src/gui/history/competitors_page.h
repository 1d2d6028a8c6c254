// "同行分析": the history page's view of the shops on one keyword's pages over the last
// days: the competitor table, the best rank over time of the top five shops beside the
// seller's, the goods that passed the seller's best goods and the newcomers on page 1
// since the previous complete run, and which own goods led. The view itself comes from
// core (shelf_competitors.h); this page only shows it. Its controls are laid out in
// competitors_page.ui.
#pragma once

#include "core/history/shelf_competitors.h"
#include "gui/history/export_run.h"
#include "ui_competitors_page.h"

#include <QWidget>

#include <functional>
#include <string>

class QChartView;

namespace sorvex {

struct TMainContext;

class TCompetitorsPage : public QWidget, public Ui::CompetitorsPage {
    Q_OBJECT
public:
    explicit TCompetitorsPage(QWidget* parent = nullptr);
    ~TCompetitorsPage() override;

    void Bind(TMainContext& ctx);

    // Shows the keyword for an IM name (empty: the IM name of the keyword's newest run).
    void ShowKeyword(const std::string& userName, const std::string& keyWord, int searchType);
    // The span: the last `days` days up to the end of today (7, 30 or 90 in the box).
    void SetDays(int days);
    int Days() const { return days_; }
    void Reload();

    const TCompetitorView& View() const { return view_; }
    const TShelfSpan& Query() const { return query_; }

    // Write the file (the extension added when missing); false when it cannot be written
    // or the seller cancelled it.
    bool ExportPng(const QString& path);
    bool ExportCsv(const QString& path);
    // Asks where to export; a file dialog unless replaced (tests).
    std::function<QString(const QString& filter)> AskExportPath;

    QChartView* chartView = nullptr;

private:
    void Fill();
    void DrawChart();
    void ExportClicked(bool png);

    TMainContext* ctx_ = nullptr;
    TShelfSpan query_;
    int days_ = 30;
    TCompetitorView view_;
};

} // namespace sorvex
