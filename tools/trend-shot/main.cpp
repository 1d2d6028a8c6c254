// trend-shot OUT.png [weeks|year|zoom|export]: fills SORVEX_DIR with generated history and
// saves the main window (or, for export, the screen) as OUT.png:
//   weeks  (default) two weeks of hourly runs of one keyword for three goods of one shop;
//   year   a year of hourly runs, ranks down to page 73, drawn per day;
//   zoom   the same year zoomed in to its last three days, drawn per run;
//   export a year of sightings in the grid, with the CSV export's progress notice showing.
#include "core/platform/program_dir.h"
#include "gui/history/history_page.h"
#include "gui/history/trend_chart_page.h"
#include "gui/shell/app_skin.h"
#include "gui/shell/main_form.h"
#include "support/history_db_generator.h"
#include "support/trend_db_generator.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Leave without the window's closing questions: nothing here needs saving.
[[noreturn]] void SaveAndExit(const QPixmap& shot, const QString& out) {
    std::_Exit(shot.save(out, "PNG") ? 0 : 1);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[2] : "weeks";
    if (argc < 2 || argc > 3 || qEnvironmentVariableIsEmpty("SORVEX_DIR") ||
        (mode != "weeks" && mode != "year" && mode != "zoom" && mode != "export")) {
        std::fprintf(stderr, "usage: SORVEX_DIR=DIR trend-shot OUT.png [weeks|year|zoom|export]\n");
        return 2;
    }
    sorvex::test::TTrendDbOptions options;
    options.Goods = 3;
    if (mode == "weeks") {
        options.Days = 14;
        options.RunsPerDay = 12;
        options.PageLimit = 3;
        options.FailedEvery = 29;
        options.SkippedDay = 5;
    } else {
        options.Days = 365;
        options.RunsPerDay = 24;
        options.PageLimit = 73;
        options.FailedEvery = 97;
        options.SkippedDay = 40;
    }
    std::vector<std::string> userNames;
    if (mode == "export") {
        sorvex::test::THistoryDbOptions history;
        history.Rows = 1000000;
        userNames = sorvex::test::GenerateHistoryDb(sorvex::ProgramDir(), history).UserNames;
    } else {
        sorvex::test::GenerateTrendDb(sorvex::ProgramDir(), options);
    }

    QApplication app(argc, argv);
    sorvex::ApplySkin(app);
    sorvex::TMainForm form({});
    form.show();
    form.pgc1->setCurrentWidget(form.tsTopList);
    sorvex::THistoryPage& page = *form.tsTopList;
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (mode == "export") {
        page.cbbCountName->setEditText(QStringLiteral("全部"));
        page.cbbCountSearchType->setCurrentIndex(0);
        page.AskExportPath = [] {
            return qEnvironmentVariable("SORVEX_DIR") + QStringLiteral("/排名历史");
        };
        page.btnLastYear->click();
        auto* wait = new QTimer(&app);
        QObject::connect(wait, &QTimer::timeout, [&, wait] {
            if (page.Loading()) return;
            wait->stop();
            // The screen, notice and all, while the export writes.
            QTimer::singleShot(1500, [&] {
                SaveAndExit(QApplication::primaryScreen()->grabWindow(0), out);
            });
            page.btnExport->click();
        });
        wait->start(200);
        return app.exec();
    }
    page.cbbCountName->setEditText(QString::fromStdString(options.UserName));
    page.ShowTrendOf(options.UserName, options.KeyWord, "", 0);
    // The filter's date buttons: the grid and the chart answer them together.
    page.tsChart->SetRangeDays(mode == "weeks" ? 30 : 365);
    auto* wait = new QTimer(&app);
    QObject::connect(wait, &QTimer::timeout, [&, wait] {
        if (page.Loading()) return;
        wait->stop();
        if (mode == "zoom") {
            const sorvex::TDateTime end = page.tsChart->Trend().Runs.back().StartTime;
            page.tsChart->ZoomTo(end - 3, end);
        }
        QTimer::singleShot(1000, [&] { SaveAndExit(form.grab(), out); });
    });
    wait->start(200);
    return app.exec();
}
