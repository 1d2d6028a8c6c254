// shelf-shot OUT.png [competitors|reason]: fills SORVEX_DIR with three weeks of generated
// runs of one keyword, six a day, every entry of three pages kept on the shelf, and saves
//   competitors (default) the main window on the history page's "同行分析";
//   reason      the main window with the change reminder of the last run, whose reasons
//               line comes from the shelf of that run and the one before.
#include "core/history/rank_changes.h"
#include "core/history/shelf_explain.h"
#include "core/platform/program_dir.h"
#include "core/store/rank_store.h"
#include "gui/history/competitors_page.h"
#include "gui/history/history_page.h"
#include "gui/shell/app_skin.h"
#include "gui/shell/main_form.h"
#include "support/shelf_rows.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace sorvex;

constexpr const char* kSeller = "琴行小铺";
constexpr const char* kKeyword = "手卷钢琴";
const char* const kShops[] = {"乐器城旗舰店", "声韵琴行", "童趣玩具屋", "雅音乐器", "小小音乐家",
                              "木马数码", "星光百货", "音悦坊", "琴韵阁"};

[[noreturn]] void SaveAndExit(const QPixmap& shot, const QString& out) {
    std::_Exit(shot.save(out, "PNG") ? 0 : 1);
}

// Three weeks, six runs a day: the shelf drifts a little each run. The seller's best goods
// sits near the top until the last run, when newcomers and two more sponsored entries push
// it down to the second page.
std::string Generate(const std::string& dir) {
    RankStore store(dir);
    if (!store.OpenRankStore()) return store.OpenError();
    SqliteDb& db = store.Recording();
    SqliteTransaction all(db); // one commit, not one per row
    std::mt19937 rng(3);
    struct Goods {
        std::string id, shop, title;
        std::int64_t price, sales;
    };
    std::vector<Goods> pool;
    for (int i = 0; i < 180; ++i) {
        const bool own = i % 23 == 4;
        const std::string shop = own ? kSeller : kShops[rng() % std::size(kShops)];
        pool.push_back({std::to_string(610000000 + i), shop,
                        std::string(own ? "琴行小铺 " : "") + "手卷钢琴 " + std::to_string(i) + "键",
                        static_cast<std::int64_t>(5900 + rng() % 30000),
                        static_cast<std::int64_t>(rng() % 900)});
    }
    // Sponsored places of a page.
    const auto sponsored = [](std::size_t i, int extra) {
        return i % 44 == 0 || i % 44 == 11 || (extra > 0 && (i == 3 || i == 7));
    };
    const TDateTime today = TodayDate();
    const int runs = 21 * 6;
    for (int r = 0; r < runs; ++r) {
        const bool last = r == runs - 1;
        for (int s = 0; s < 5; ++s) {
            const std::size_t at = rng() % 150;
            std::swap(pool[at], pool[at + 1]);
        }
        if (rng() % 3 == 0) std::swap(pool[rng() % 132], pool[132 + rng() % 48]);
        if (last) {
            // The seller's best goods falls to the second page; four goods from below jump
            // ahead of it, the first of them cheaper now.
            const auto best = std::find_if(pool.begin(), pool.end(),
                                           [](const Goods& g) { return g.shop == kSeller; });
            const Goods own = *best;
            pool.erase(best);
            pool.insert(pool.begin() + 42, own);
            for (std::size_t n = 0; n < 4; ++n) {
                const Goods up = pool[150 + n];
                pool.erase(pool.begin() + 150 + static_cast<std::ptrdiff_t>(n));
                pool.insert(pool.begin() + 1 + static_cast<std::ptrdiff_t>(n), up);
            }
            pool[1].price -= 1500;
        }
        const TDateTime start = today - 21 + r / 6.0 + 0.35;
        const auto run = test::AddShelfRun(db, start, kSeller, kKeyword);
        std::vector<test::ShelfRow> rows;
        for (std::size_t i = 0; i < 132; ++i) {
            auto& g = pool[i];
            if (rng() % 4 == 0) g.sales += rng() % 3;
            test::ShelfRow row;
            row.GoodId = g.id;
            row.Shop = g.shop;
            row.Title = g.title;
            row.Page = static_cast<std::int32_t>(i / 44) + 1;
            row.Sponsored = sponsored(i, last ? 1 : 0);
            row.Price = g.price;
            row.Sales = g.sales;
            rows.push_back(row);
        }
        test::AddShelfRows(db, run, rows, kKeyword, start, kSeller);
    }
    all.Commit();
    return {};
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[2] : "competitors";
    if (argc < 2 || argc > 3 || qEnvironmentVariableIsEmpty("SORVEX_DIR") ||
        (mode != "competitors" && mode != "reason")) {
        std::fprintf(stderr, "usage: SORVEX_DIR=DIR shelf-shot OUT.png [competitors|reason]\n");
        return 2;
    }
    if (const auto error = Generate(ProgramDir()); !error.empty()) {
        std::fprintf(stderr, "shelf-shot: %s\n", error.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    ApplySkin(app);
    TMainForm form({});
    form.resize(1240, 780);
    form.show();
    form.pgc1->setCurrentWidget(form.tsTopList);
    THistoryPage& page = *form.tsTopList;
    const QString out = QString::fromLocal8Bit(argv[1]);
    page.cbbCountName->setEditText(QString::fromUtf8(kSeller));
    page.cbbCountKey->setEditText(QString::fromUtf8(kKeyword));
    if (mode == "competitors") {
        page.QueryHistory();
        page.pgcCount->setCurrentWidget(page.tsCompetitors);
        QTimer::singleShot(1500, [&] { SaveAndExit(form.grab(), out); });
        return app.exec();
    }
    // The change reminder as the search shows it after the last run.
    RankStore store(ProgramDir());
    store.OpenForReading();
    TRunLogFilter filter;
    filter.KeyWord = kKeyword;
    const auto last = ReadSearchRuns(store.Analysis(), filter).back();
    const TRunChanges changes = ChangesOfRun(store.Analysis(), last, kDefaultRankDropAlert);
    std::vector<TRankMove> dropped, falls;
    for (const auto& move : changes.Moves) (move.GoodIdx > 0 ? falls : dropped).push_back(move);
    std::string text = ChangeAlertText(kKeyword, last.PageLimit, dropped, falls);
    if (changes.Previous) {
        const auto reasons =
            ReasonsLineOfRun(store.Analysis(), *changes.Previous, changes.Shown().Idx, changes.Moves);
        if (!reasons.empty()) text += "\n" + reasons;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    // As the search shows it: the reminder window, and its whole text in 历史提醒.
    form.ShowReminder(kChangeAlertTitle, text, 0, 0);
    form.pgc1->setCurrentWidget(form.tsHintList);
    QTimer::singleShot(2500, [&] { SaveAndExit(QApplication::primaryScreen()->grabWindow(0), out); });
    return app.exec();
}
