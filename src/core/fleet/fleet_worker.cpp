#include "core/fleet/fleet_worker.h"

#include "core/alerts/alert_sender.h"
#include "core/alerts/keyword_alerts.h"
#include "core/fleet/pg_keyword_store.h"
#include "core/fleet/pg_schema.h"
#include "core/platform/settings.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/keyword_list.h"
#include "core/search/keyword_view.h"
#include "core/search/listed_search_options.h"
#include "core/search/search_run.h"
#include "core/search/search_run_view.h"
#include "core/search/search_session.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "core/support/log.h"
#include "core/support/run_host.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace sorvex {
namespace {

class NoList final : public ResultListView {
public:
    void AddListRow(const TListRow&) override {}
    void ClearList() override {}
};

// Passes on only keywords whose rows were stored: a keyword rolled back (its lease lost
// to another host, the database gone) is searched again, and alerted by that search.
class StoredOnly final : public KeywordObserver {
public:
    explicit StoredOnly(KeywordObserver& inner) : inner_(inner) {}
    void KeywordDone(const TKeywordDone& done) override {
        if (!done.Outcome.RecordFailed) inner_.KeywordDone(done);
    }

private:
    KeywordObserver& inner_;
};

// Waits up to ms, in short steps so that a stop request is heard.
void Pause(int ms, const std::atomic<bool>& stop) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

FleetWorker::FleetWorker(WorkerOptions options, const std::atomic<bool>& stop)
    : options_(std::move(options)), stop_(stop) {}

WorkerTally FleetWorker::Run() {
    Settings settings = LoadSettings(options_.programDir);
    settings.SourceAddress =
        !options_.sourceAddress.empty() ? options_.sourceAddress : settings.FleetSourceAddress;
    const std::string& host = options_.hostName;
    const std::string shownUrl = MaskPassword(options_.databaseUrl);

    // The pair being searched goes through this host's own keyword list, as a typed pair
    // does in the window: the boxes are set and the start button pressed.
    RankStore local(options_.programDir);
    if (!local.OpenRankStore()) throw DbError(local.OpenError() + " (" + local.FilePath() + ")");
    TRunState state;
    state.ShowAll = false;
    MemoryKeywordView boxes;
    KeywordList keywords(local, boxes, state);
    keywords.LoadKeywordList();
    ListedSearchOptions searchOptions(keywords, boxes);
    NoList list;
    MemorySearchRunView view;
    NullRunHost runHost;
    AutoSearchScheduler scheduler;

    PgConnection db;
    PgKeywordStore store(db, host);
    JobQueue queue(db, host, options_.times);
    SearchSession session({options_.programDir, settings, state, local, keywords, boxes,
                           searchOptions, list, view, runHost, scheduler},
                          &store);
    AlertSender alertSender([](const std::string& message) { LogWarn(message); });
    // The worker that completes a run is the one that sends its alerts.
    KeywordAlerts alerts(store, alertSender, settings.AlertChannels,
                         TAlertRules::FromSettings(settings));
    StoredOnly storedAlerts(alerts);
    session.Run().SetKeywordObserver(&storedAlerts);
    if (!session.ReserveLock(SearchSession::LockWait::Refuse))
        throw DbError("another search is running in " + options_.programDir);

    std::mt19937_64 random(std::random_device{}());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    WorkerTally tally;
    int failuresInRow = 0;
    int reconnectMs = 500;
    LogInfo("fleet worker " + host + " starts on " + shownUrl +
            (settings.SourceAddress.empty() ? "" : ", searching from " + settings.SourceAddress));

    while (!stop_) {
        try {
            if (!db.Healthy()) {
                db.Connect(options_.databaseUrl);
                RequireFleetSchema(db);
                db.Listen(kJobsChannel);
                reconnectMs = 500;
                if (tally.searched > 0 || tally.reconnects > 0) ++tally.reconnects;
                LogInfo("fleet worker " + host + " connected to " + shownUrl);
            }
            queue.Touch(settings.SourceAddress);
            if (const int cooling = queue.CoolingSeconds(); cooling > 0) {
                if (options_.exitWhenIdle && queue.Idle()) break;
                db.WaitForNotice(std::min(cooling * 1000, 1000));
                continue;
            }
            const auto job = queue.Claim();
            if (!job) {
                if (options_.exitWhenIdle && queue.Idle()) break;
                db.WaitForNotice(std::max(50, queue.MsUntilNextJob(1000)));
                continue;
            }

            bool written = false;
            store.SetAfterRun([&](PgConnection&, const TSearchRunLog& run) {
                queue.Finish(*job, run, unit(random));
                written = true;
            });
            boxes.wangWang.SetText(job->UserName);
            boxes.keyWord.SetText(job->KeyWord);
            boxes.maxPage.SetText(job->MaxPage > 0 ? std::to_string(job->MaxPage)
                                                   : KeywordList::MaxPageItems().front());
            view = MemorySearchRunView();
            session.StartSearch();
            store.SetAfterRun({});
            ++tally.searched;

            const KeywordOutcome outcome =
                state.Outcomes.empty() ? KeywordOutcome{} : state.Outcomes.front();
            if (outcome.Complete() && written) {
                ++tally.complete;
                failuresInRow = 0;
                continue;
            }
            if (!written && db.Healthy()) {
                // Nothing reached the job (its row failed): hand it back for a later try.
                queue.Release(*job, outcome.RecordFailed ? outcome.RecordError : "not searched",
                              unit(random));
            }
            if (outcome.Blocked) {
                failuresInRow = 0; // the queue cooled the host with the row
            } else if (++failuresInRow >= options_.failuresToCool) {
                failuresInRow = 0;
                queue.CoolHost(std::to_string(options_.failuresToCool) +
                               " searches in a row failed");
                LogWarn("fleet worker " + host + " cools off after " +
                        std::to_string(options_.failuresToCool) + " failed searches in a row");
            }
        } catch (const std::exception& e) {
            // The database went away (or a search failed outright): nothing the worker
            // holds is lost, its job returns after the lease.
            LogWarn("fleet worker " + host + ": " + MaskPassword(e.what()) + "; reconnecting in " +
                    std::to_string(reconnectMs) + " ms");
            db.Close();
            Pause(reconnectMs, stop_);
            reconnectMs = std::min(reconnectMs * 2, 10000);
        }
    }
    alertSender.Wait();
    LogInfo("fleet worker " + host + " ends: " + std::to_string(tally.searched) +
            " keywords searched, " + std::to_string(tally.complete) + " complete");
    return tally;
}

} // namespace sorvex
