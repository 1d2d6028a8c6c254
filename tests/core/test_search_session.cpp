// The search session over the fake marketplace and a real database file: the directory's
// search lock around each run, and the listeners told after each keyword's commit.
#include "core/platform/file_lock.h"
#include "core/platform/settings.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/keyword_list.h"
#include "core/search/listed_search_options.h"
#include "core/search/search_run.h"
#include "core/search/search_session.h"
#include "core/store/rank_store.h"
#include "core/support/run_host.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvex {
namespace {

// Drops every row and every clear, so a run can report to a list without keeping anything; these
// tests check requests, outcomes, the lock and commits instead.
class NoList final : public ResultListView {
public:
    void AddListRow(const TListRow&) override {}
    void ClearList() override {}
};

// Members are built in declaration order, so dir exists before store and settings take its path,
// and store and keywordView exist before keywords is built from them. SetUp builds the market and
// the settings file from it, then opens the store before loading and saving keyword pairs.
class SearchSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::FakeScenario scenario;
        // Each keyword gets ten entries from another seller with the fourth (index 3) made own. A
        // start therefore records exactly one sighting per keyword, and the listener test expects
        // a count of 1 for each.
        for (const char* keyword : {"钢琴", "吉他"}) {
            auto& k = scenario.AddKeyword(keyword);
            k.Fill(10, "别家", 5000);
            k.goods[3].nick = "琴行";
        }
        market = std::make_unique<test::FakeMarket>(scenario);
        // The settings file has to be written before LoadSettings reads the directory, because it
        // is built from the running fake market.
        dir.WriteFile("sorvex.ini", test::MarketSettings(*market));
        settings = LoadSettings(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        keywords.LoadKeywordList();
        // Each line of the keyword box is a saved pair of its own.
        keywordView.wangWang.SetText("琴行");
        keywordView.maxPage.SetText("最大值");
        // Each keyword is saved as its own pair first; the two-line box set afterwards is then a
        // list of known keywords, so one start searches both.
        for (const char* keyword : {"钢琴", "吉他"}) {
            keywordView.keyWord.SetText(keyword);
            ASSERT_TRUE(keywords.SavePair());
        }
        keywordView.keyWord.SetText("钢琴\n吉他");
        session = std::make_unique<SearchSession>(
            SearchSessionParts{dir.path(), settings, state, store, keywords, keywordView, options,
                               list, view, host, scheduler});
    }

    // Only result-page requests are counted, so a run's other requests to the market do not change
    // the expected 2 per start.
    std::size_t SearchRequests() const { return market->RequestsTo("/search").size(); }

    test::TempDir dir;
    std::unique_ptr<test::FakeMarket> market;
    Settings settings;
    RankStore store{dir.path()};
    TRunState state;
    MemoryKeywordView keywordView;
    KeywordList keywords{store, keywordView, state};
    ListedSearchOptions options{keywords, keywordView};
    NoList list;
    MemorySearchRunView view;
    NullRunHost host;
    AutoSearchScheduler scheduler;
    std::unique_ptr<SearchSession> session;
};

TEST_F(SearchSessionTest, AnotherHolderOfTheLockKeepsEveryStartOut) {
    // The second handle counts as another search even within this process: each kind of start is
    // refused as Busy, and nothing is fetched or reported.
    auto held = FileLock::TryLock(SearchLockPath(dir.path()));
    ASSERT_TRUE(held);
    EXPECT_EQ(session->StartSearch(), SearchSession::Start::Busy);
    EXPECT_EQ(session->AutoSearchTick(), SearchSession::Start::Busy);
    EXPECT_FALSE(session->ReserveLock(SearchSession::LockWait::Refuse));
    EXPECT_EQ(SearchRequests(), 0u);
    EXPECT_TRUE(view.outcomes.empty());
    EXPECT_FALSE(state.Searching);

    // Once the handle is released the same session starts: one search request per keyword, two
    // outcomes.
    held.reset();
    EXPECT_EQ(session->StartSearch(), SearchSession::Start::Started);
    EXPECT_EQ(SearchRequests(), 2u);
    EXPECT_EQ(view.outcomes.size(), 2u);
    // The run gave the lock back when it ended.
    EXPECT_TRUE(FileLock::TryLock(SearchLockPath(dir.path())));
}

// A lock file that cannot be used keeps no other search out and is no other search: every
// start says what failed, and nothing is searched (the CLI's waiting start included).
struct TUnusableLock {
    // Names the case for the trace and for the file planted outside the directory.
    const char* rule;
    bool needsNonRoot; // root opens and creates files whatever their modes
    // Makes the lock path unusable before the session tries it; reason is the text expected in
    // both the lock failure and the session's LockError.
    std::function<void(const test::TempDir& dir, const std::string& lockPath,
                       const std::string& outside)>
        plant;
    const char* reason;
};

TEST_F(SearchSessionTest, ALockFileThatCannotBeUsedStartsNothingAndSaysWhy) {
    const TUnusableLock cases[] = {
        {"FolderAtItsName", false,
         [](const test::TempDir&, const std::string& lockPath, const std::string&) {
             std::filesystem::create_directory(lockPath);
         },
         "a folder is at its name"},
        {"LinkAtItsNameIsNeverFollowed", false,
         [](const test::TempDir&, const std::string& lockPath, const std::string& outside) {
             std::filesystem::create_symlink(outside, lockPath);
         },
         "a link is at its name"},
        {"ReadOnlyDirectory", true,
         [](const test::TempDir& dir, const std::string&, const std::string&) {
             std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         "Permission denied"},
    };
    test::TempDir elsewhere;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        if (c.needsNonRoot && geteuid() == 0) continue;
        const std::string lockPath = SearchLockPath(dir.path());
        // The link case points at this file; its unchanged content after the starts shows the lock
        // went through no link to open, create or truncate it.
        const std::string outside = elsewhere.file(std::string(c.rule) + ".txt");
        elsewhere.WriteFile(std::string(c.rule) + ".txt", "outside");
        c.plant(dir, lockPath, outside);

        FileLockFailure failure;
        // A lock that cannot be used is told apart from one held elsewhere, and its reason names
        // both the path and the cause.
        EXPECT_FALSE(FileLock::TryLock(lockPath, &failure));
        EXPECT_FALSE(failure.HeldElsewhere);
        EXPECT_NE(failure.Reason.find(lockPath), std::string::npos) << failure.Reason;
        EXPECT_NE(failure.Reason.find(c.reason), std::string::npos) << failure.Reason;

        EXPECT_EQ(session->StartSearch(), SearchSession::Start::LockFailed);
        EXPECT_NE(session->LockError().find(c.reason), std::string::npos);
        EXPECT_EQ(session->AutoSearchTick(), SearchSession::Start::LockFailed);
        // The CLI's start waits for another search, never for a lock it cannot take.
        bool waited = false;
        // In Wait mode the callback would run only while waiting for another holder, so it staying
        // false shows an unusable lock fails at once.
        EXPECT_FALSE(session->ReserveLock(SearchSession::LockWait::Wait, [&] { waited = true; }));
        EXPECT_FALSE(waited);
        EXPECT_EQ(SearchRequests(), 0u);
        EXPECT_TRUE(view.outcomes.empty());
        EXPECT_EQ(test::ReadWholeFile(outside), "outside");

        // Write permission comes back before the planted entry is removed, so the next case starts
        // with nothing at the lock path; remove deletes a link itself, not its target.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove(lockPath);
    }
    // Another search's lock is still told apart as such.
    auto held = FileLock::TryLock(SearchLockPath(dir.path()));
    ASSERT_TRUE(held);
    FileLockFailure failure;
    EXPECT_FALSE(FileLock::TryLock(SearchLockPath(dir.path()), &failure));
    EXPECT_TRUE(failure.HeldElsewhere);
    // Held elsewhere gives Busy with no lock error, unlike LockFailed above.
    EXPECT_EQ(session->StartSearch(), SearchSession::Start::Busy);
    EXPECT_TRUE(session->LockError().empty());
}

TEST_F(SearchSessionTest, TheLockFileIsTheOwnersAloneWhateverTheUmask) {
    // With a umask of 0 the file's mode comes from the lock code alone; the old umask goes back
    // before the check so later tests keep it.
    const mode_t previous = ::umask(0);
    { auto lock = FileLock::TryLock(SearchLockPath(dir.path())); }
    ::umask(previous);
    EXPECT_EQ(std::filesystem::status(SearchLockPath(dir.path())).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The listener counts the keyword's rows through a second connection while KeywordDone runs; that
// connection sees only committed rows, so a count of 1 shows the commit came before the
// notification.
TEST_F(SearchSessionTest, TheRunsListenerHearsEachKeywordOnceItsSightingsAreCommitted) {
    struct Heard {
        std::string keyword;
        long long committed = -1; // the keyword's sightings another connection sees
        // Defaulted equality lets the whole vector of heard keywords be compared in one check.
        bool operator==(const Heard&) const = default;
    };
    struct Listener final : KeywordObserver {
        RankStore* reader = nullptr;
        std::vector<Heard> heard;
        void KeywordDone(const TKeywordDone& done) override {
            auto st = reader->Analysis().Prepare("select count(*) from TopInfo where KeyWord = ?");
            st.Bind(1, done.Outcome.KeyWord);
            heard.push_back({done.Outcome.KeyWord, st.Step() ? st.ColumnInt64(0) : -1});
        }
    } listener;
    RankStore reader(dir.path());
    ASSERT_TRUE(reader.OpenRankStore());
    listener.reader = &reader;
    // The observer is set on the session's run before the start and is stored as a pointer;
    // listener lives in this test, beyond the start.
    session->Run().SetKeywordObserver(&listener);
    EXPECT_EQ(session->StartSearch(), SearchSession::Start::Started);
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{"钢琴", 1}, {"吉他", 1}}));
}

} // namespace
} // namespace sorvex
