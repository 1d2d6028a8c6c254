// trend-shot OUT.png: fills SORVEX_DIR with two weeks of hourly runs of one keyword for
// three goods of one shop, opens the main window on "曲线图显示" for that keyword and shop,
// and saves the window as OUT.png.
#include "core/platform/program_dir.h"
#include "gui/shell/app_skin.h"
#include "gui/history/history_page.h"
#include "gui/shell/main_form.h"
#include "gui/history/trend_chart_page.h"
#include "support/trend_db_generator.h"

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 || qEnvironmentVariableIsEmpty("SORVEX_DIR")) {
        std::fprintf(stderr, "usage: SORVEX_DIR=DIR trend-shot OUT.png\n");
        return 2;
    }
    sorvex::test::TTrendDbOptions options;
    options.Days = 14;
    options.RunsPerDay = 12;
    options.Goods = 3;
    options.PageLimit = 3;
    options.FailedEvery = 29;
    options.SkippedDay = 5;
    sorvex::test::GenerateTrendDb(sorvex::ProgramDir(), options);

    QApplication app(argc, argv);
    sorvex::ApplySkin(app);
    sorvex::TMainForm form({});
    form.show();
    form.pgc1->setCurrentWidget(form.tsTopList);
    form.tsTopList->ShowTrendOf(options.UserName, options.KeyWord, "", 0);
    form.tsTopList->tsChart->SetRangeDays(14);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(1500, [&] {
        // Leave without the window's closing questions: nothing here needs saving.
        std::_Exit(form.grab().save(out, "PNG") ? 0 : 1);
    });
    return app.exec();
}
