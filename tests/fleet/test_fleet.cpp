// A fleet for real: a throw-away PostgreSQL cluster, the fake marketplace pacing each
// client address, and sorvex-cli workers searching from 127.0.0.2, .3 and .4.
#include "fleet/fleet_rig.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace sorvex::test {
namespace {

constexpr int kPages = 3;
constexpr int kOwnPerPage = 2;    // FleetScenario: two of the four goods of a page
constexpr int kIntervalMs = 150;  // the workers' pacing (plus the run's own margin)
constexpr int kMarketGapMs = 150; // the marketplace's patience per address

struct KeywordRuns {
    int runs = 0;
    int complete = 0;
    int sightings = 0;
};

class Fleet : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        cluster_ = PgCluster::FromFixture(&why);
        if (!cluster_) GTEST_SKIP() << why;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        url_ = cluster_->FreshDatabase("fleet_" + name);
    }

    // A rig with `pairs` monitored pairs of `pages` pages, the schema made by "fleet init".
    std::unique_ptr<FleetRig> Rig(int pairs, int pages, int hosts,
                                  std::vector<std::string> blocked = {}) {
        FakeScenario scenario = FleetScenario(pairs, pages);
        scenario.minPageGapMs = kMarketGapMs;
        scenario.blockedClients = std::move(blocked);
        auto rig = std::make_unique<FleetRig>(std::move(scenario), url_, hosts, kIntervalMs);
        std::string out;
        EXPECT_EQ(rig->Cli({"fleet", "init", "--db", url_}, &out), 0) << out;
        for (int k = 1; k <= pairs; ++k) {
            EXPECT_EQ(rig->Cli({"fleet", "add", "--db", url_, "--user", "shop", "--keyword",
                                "kw" + std::to_string(k), "--pages", std::to_string(pages)},
                               &out),
                      0)
                << out;
        }
        return rig;
    }

    std::map<std::string, KeywordRuns> Runs() {
        PgConnection db(url_);
        std::map<std::string, KeywordRuns> byKeyword;
        const auto runs = db.Exec("select KeyWord, count(*), count(*) filter (where Stopped = 0 "
                                  "and RecordFailed = 0 and PagesFailed = '') from SearchRuns "
                                  "group by KeyWord");
        for (int row = 0; row < runs.Rows(); ++row) {
            auto& k = byKeyword[runs.Text(row, 0)];
            k.runs = static_cast<int>(runs.Int64(row, 1));
            k.complete = static_cast<int>(runs.Int64(row, 2));
        }
        const auto seen = db.Exec("select KeyWord, count(*) from TopInfo group by KeyWord");
        for (int row = 0; row < seen.Rows(); ++row)
            byKeyword[seen.Text(row, 0)].sightings = static_cast<int>(seen.Int64(row, 1));
        return byKeyword;
    }

    int CompleteRuns() {
        PgConnection db(url_);
        return static_cast<int>(db.Exec("select count(*) from SearchRuns where Stopped = 0 and "
                                        "RecordFailed = 0 and PagesFailed = ''")
                                    .Int64(0, 0));
    }

    // Every pair searched completely exactly once, with exactly one run's sightings.
    void ExpectOneCompleteRunEach(int pairs, int pages) {
        const auto runs = Runs();
        for (int k = 1; k <= pairs; ++k) {
            const std::string keyword = "kw" + std::to_string(k);
            ASSERT_TRUE(runs.contains(keyword)) << keyword;
            EXPECT_EQ(runs.at(keyword).complete, 1) << keyword;
            EXPECT_EQ(runs.at(keyword).sightings, pages * kOwnPerPage) << keyword;
        }
    }

    static void WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    static int SearchesFrom(FakeMarket& market, const std::string& address) {
        int n = 0;
        for (const auto& r : market.RequestsTo("/search"))
            n += r.client == address ? 1 : 0;
        return n;
    }

    std::optional<PgCluster> cluster_;
    std::string url_;
};

TEST_F(Fleet, InitMigratesOnceAndThePairsAreKeptFromTheCommandLine) {
    auto rig = Rig(0, 1, 1);
    // A second init finds the database at this version; the password never shows.
    std::string withPassword = url_;
    withPassword.replace(withPassword.find("user=sorvex"), 11, "user=sorvex&password=s3cret");
    std::string out;
    ASSERT_EQ(rig->Cli({"fleet", "init", "--db", withPassword}, &out), 0) << out;
    EXPECT_NE(out.find("\"versionBefore\":1"), std::string::npos) << out;
    EXPECT_NE(out.find("password=***"), std::string::npos) << out;
    EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;

    ASSERT_EQ(rig->Cli({"fleet", "add", "--db", url_, "--user", "Shop", "--keyword", " Piano ",
                        "--pages", "5", "--every", "30"}),
              0);
    // The same pair again (IM name letter case aside) changes it rather than adding one.
    ASSERT_EQ(rig->Cli({"fleet", "add", "--db", url_, "--user", "shop", "--keyword", "piano",
                        "--pages", "7", "--every", "15"}),
              0);
    ASSERT_EQ(rig->Cli({"fleet", "list", "--db", url_}, &out), 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("\"KeyWord\":\"piano\",\"MaxPage\":7,\"EveryMinutes\":15"),
              std::string::npos)
        << out;
    ASSERT_EQ(rig->Cli({"fleet", "status", "--db", url_}, &out), 0) << out;
    EXPECT_NE(out.find("\"Pairs\":1,\"JobsDue\":1,\"JobsRunning\":0"), std::string::npos) << out;

    ASSERT_EQ(rig->Cli({"fleet", "remove", "--db", url_, "--user", "SHOP", "--keyword", "piano"}),
              0);
    EXPECT_EQ(
        rig->Cli({"fleet", "remove", "--db", url_, "--user", "shop", "--keyword", "piano"}, &out),
        1)
        << out;
    ASSERT_EQ(rig->Cli({"fleet", "list", "--db", url_}, &out), 0);
    EXPECT_EQ(out, "");
    // Without a database anywhere: a usage error, not a connection to a default.
    EXPECT_EQ(rig->Cli({"fleet", "list"}, &out), 2) << out;
}

TEST_F(Fleet, ThreeHostsShareARoundAndSearchNoPairTwice) {
    constexpr int kPairs = 9;
    auto rig = Rig(kPairs, kPages, 3);
    std::vector<std::unique_ptr<Worker>> workers;
    for (int h = 0; h < 3; ++h)
        workers.push_back(rig->StartWorker(h, {"--once"}));
    for (auto& w : workers)
        EXPECT_EQ(w->Wait(), 0) << w->Log();

    ExpectOneCompleteRunEach(kPairs, kPages);
    for (const auto& [keyword, runs] : Runs())
        EXPECT_EQ(runs.runs, 1) << keyword;
    // Each host searched at its own address, and none went faster than the marketplace
    // lets one address go.
    for (const auto& r : rig->Market().RequestsTo("/search"))
        EXPECT_FALSE(r.paceRefused) << r.client;
    for (int h = 0; h < 3; ++h)
        EXPECT_GT(SearchesFrom(rig->Market(), FleetRig::HostAddress(h)), 0) << h;

    PgConnection db(url_);
    // Texts are UTF-8 in the shared store; every run names its host.
    EXPECT_EQ(db.Exec("select GoodName from TopInfo where GoodId = '1000'").Text(0, 0),
              "商品 1000");
    EXPECT_EQ(db.Exec("select count(distinct Host) from SearchRuns").Int64(0, 0), 3);
    std::string out;
    ASSERT_EQ(rig->Cli({"fleet", "status", "--db", url_}, &out), 0) << out;
    EXPECT_NE(out.find("\"JobsDue\":0,\"JobsRunning\":0,\"JobsFailing\":0"), std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '{') - 1, 3) << out; // one object per host

    // The reports read the shared store with --db as they read the ranking file.
    ASSERT_EQ(rig->Cli({"runs", "--db", url_, "--keyword", "KW1"}, &out), 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("\"PagesRead\":3,\"PagesFailed\":[],\"Stopped\":false"), std::string::npos)
        << out;
    ASSERT_EQ(rig->Cli({"trend", "--db", url_, "--keyword", "kw2", "--user", "shop"}, &out), 0)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kPages * kOwnPerPage) << out;
    EXPECT_NE(out.find("\"GoodId\":\"2002\",\"GoodIdx\":3,\"PageIdx\":1,\"State\":\"seen\""),
              std::string::npos)
        << out;
}

TEST_F(Fleet, AKilledWorkersJobReturnsAfterItsLeaseWithoutPartialRows) {
    constexpr int kLongPages = 8;
    auto rig = Rig(1, kLongPages, 2);
    auto first = rig->StartWorker(0, {"--lease", "3"});
    WaitUntil([&] { return SearchesFrom(rig->Market(), FleetRig::HostAddress(0)) >= 3; });
    first->Signal(SIGKILL);
    ASSERT_EQ(first->Wait(), 128 + SIGKILL);
    const int pagesBeforeKill = SearchesFrom(rig->Market(), FleetRig::HostAddress(0));
    ASSERT_LT(pagesBeforeKill, kLongPages) << "the worker finished before it could be killed";
    EXPECT_EQ(Runs()["kw1"].runs, 0); // nothing of the keyword cut short was kept

    auto second = rig->StartWorker(1, {"--once", "--lease", "3"});
    EXPECT_EQ(second->Wait(), 0) << second->Log();
    const auto runs = Runs()["kw1"];
    EXPECT_EQ(runs.runs, 1);
    EXPECT_EQ(runs.complete, 1);
    EXPECT_EQ(runs.sightings, kLongPages * kOwnPerPage);
    PgConnection db(url_);
    EXPECT_EQ(db.Exec("select Host from SearchRuns").Text(0, 0), FleetRig::HostName(1));
    EXPECT_EQ(db.Exec("select count(*) from (select GoodId from TopInfo group by GoodId having "
                      "count(*) > 1) d")
                  .Int64(0, 0),
              0);
}

TEST_F(Fleet, ABlockedHostCoolsWhileTheOthersFinishTheRound) {
    constexpr int kPairs = 6;
    const std::string blocked = FleetRig::HostAddress(1);
    auto rig = Rig(kPairs, 2, 3, {blocked});
    std::vector<std::unique_ptr<Worker>> workers;
    for (int h = 0; h < 3; ++h)
        workers.push_back(rig->StartWorker(h, {"--once", "--cool", "600"}));
    for (auto& w : workers)
        EXPECT_EQ(w->Wait(), 0) << w->Log();

    ExpectOneCompleteRunEach(kPairs, 2);
    PgConnection db(url_);
    const auto host = FleetRig::HostName(1);
    // It met the sign-in page once, then rested: one blocked run, no further search.
    EXPECT_EQ(db.Exec("select count(*), count(*) filter (where Blocked = 1) from SearchRuns "
                      "where Host = $1",
                      {host})
                  .Int64(0, 1),
              1);
    EXPECT_EQ(db.Exec("select count(*) from SearchRuns where Host = $1", {host}).Int64(0, 0), 1);
    EXPECT_EQ(SearchesFrom(rig->Market(), blocked), 1);
    EXPECT_EQ(db.Exec("select CoolingUntil > now() + interval '500 seconds' from Hosts where "
                      "Name = $1",
                      {host})
                  .Text(0, 0),
              "t");
}

TEST_F(Fleet, WorkersReconnectWhenTheDatabaseRestartsAndLoseNothing) {
    constexpr int kPairs = 9;
    auto rig = Rig(kPairs, kPages, 3);
    std::vector<std::unique_ptr<Worker>> workers;
    for (int h = 0; h < 3; ++h)
        workers.push_back(rig->StartWorker(h, {"--once", "--lease", "3", "--retry", "1"}));
    WaitUntil([&] { return CompleteRuns() >= 2; });
    cluster_->Down();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cluster_->Up();
    for (auto& w : workers)
        EXPECT_EQ(w->Wait(), 0) << w->Log();

    ExpectOneCompleteRunEach(kPairs, kPages);
    // Every sighting belongs to a complete run: a keyword cut off by the restart kept none.
    int reconnected = 0;
    for (auto& w : workers)
        reconnected += w->Log().find("reconnecting") != std::string::npos;
    EXPECT_GT(reconnected, 0);
}

TEST_F(Fleet, TheWorkerThatCompletesARunSendsItsAlertOnce) {
    auto rig = Rig(2, 2, 3);
    const FakeFault robot = RobotAnswer(R"({"errcode":0,"errmsg":"ok"})");
    rig->Market().SetRoute("/robot", robot);
    rig->AddIni("[Alert1]\nKind=webhook\nUrl=" + rig->Market().Url("/robot") + "\n");
    const auto round = [&] {
        std::vector<std::unique_ptr<Worker>> workers;
        for (int h = 0; h < 3; ++h) workers.push_back(rig->StartWorker(h, {"--once"}));
        for (auto& w : workers) {
            EXPECT_EQ(w->Wait(), 0) << w->Log();
            // The robot took every post: a refused one would have been sent again.
            EXPECT_EQ(w->Log().find("提醒发送失败"), std::string::npos) << w->Log();
        }
    };
    round();
    EXPECT_EQ(rig->Market().RequestsTo("/robot").size(), 0u); // nothing to compare with yet

    // The seller's first goods of kw1 leaves the pages; both pairs are due again.
    FakeScenario next = FleetScenario(2, 2);
    next.minPageGapMs = kMarketGapMs;
    auto& goods = next.Find("kw1")->goods;
    goods.erase(goods.begin());
    next.routes["/robot"] = robot; // the new scenario replaces the old one's routes too
    rig->Market().SetScenario(next);
    PgConnection(url_).Exec("update Jobs set Due = now()");
    round();

    // Only the drop of kw1, once, from the one worker that stored the run.
    const auto posts = rig->Market().RequestsTo("/robot");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].body.find("\"KeyWord\":\"kw1\""), std::string::npos) << posts[0].body;
    EXPECT_NE(posts[0].body.find("\"GoodId\":\"1000\""), std::string::npos) << posts[0].body;
}

TEST_F(Fleet, SigtermFinishesTheKeywordBeingSearched) {
    constexpr int kLongPages = 6;
    auto rig = Rig(2, kLongPages, 1);
    auto worker = rig->StartWorker(0, {});
    WaitUntil([&] { return SearchesFrom(rig->Market(), FleetRig::HostAddress(0)) >= 2; });
    worker->Signal(SIGTERM);
    EXPECT_EQ(worker->Wait(), 0) << worker->Log();
    const auto runs = Runs();
    int complete = 0;
    for (const auto& [keyword, r] : runs) {
        complete += r.complete;
        EXPECT_EQ(r.sightings, r.complete * kLongPages * kOwnPerPage) << keyword;
    }
    EXPECT_EQ(complete, 1); // the keyword under way, and no other
}

} // namespace
} // namespace sorvex::test
