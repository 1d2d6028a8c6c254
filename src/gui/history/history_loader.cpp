#include "gui/history/history_loader.h"

#include "core/history/history_load.h"
#include "core/platform/free_memory.h"

#include <QMetaObject>

#include <algorithm>

namespace sorvex {

THistoryLoader::THistoryLoader(Done done, QObject* parent)
    : QObject(parent), done_(std::move(done)) {}

THistoryLoader::~THistoryLoader() {
    StopAndWait();
}

void THistoryLoader::Start(Job job) {
    Stop();
    auto load = std::make_unique<Load>();
    Load* raw = load.get();
    raw->id = ++lastId_;
    loads_.push_back(std::move(load));
    current_ = raw;
    raw->thread = std::thread([this, raw, id = raw->id, job = std::move(job)] {
        // Travels to the window's thread in one piece: a table of millions of rows is
        // moved, never copied.
        struct Outcome {
            THistoryResult result;
            std::exception_ptr error;
        };
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->result = job(raw->stop);
        } catch (const HistoryLoadStopped&) {
            // Nobody waits for it: Arrived drops a stopped load.
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // Posted to the loader: once the loader is gone Qt drops the call, and the
        // loader's destructor joins this thread before that.
        QMetaObject::invokeMethod(
            this, [this, id, outcome] { Arrived(id, std::move(outcome->result), outcome->error); },
            Qt::QueuedConnection);
    });
}

void THistoryLoader::Discard(ResultTable rows) {
    if (rows.RowCount() == 0) return;
    auto load = std::make_unique<Load>();
    const std::uint64_t id = load->id = ++lastId_;
    load->thread = std::thread([this, id, table = std::move(rows)]() mutable {
        // Freed before the report: the join on the window's thread must not wait for it.
        { const ResultTable gone = std::move(table); }
        ReturnFreeMemory();
        QMetaObject::invokeMethod(
            this, [this, id] { Arrived(id, {}, nullptr); }, Qt::QueuedConnection);
    });
    loads_.push_back(std::move(load));
}

bool THistoryLoader::Stop() {
    if (current_ == nullptr) return false;
    current_->stop = true;
    current_ = nullptr;
    return true;
}

void THistoryLoader::StopAndWait() {
    current_ = nullptr;
    for (auto& load : loads_)
        load->stop = true;
    for (auto& load : loads_)
        if (load->thread.joinable()) load->thread.join();
    // Reports still queued for these loads find nothing and are dropped.
    loads_.clear();
}

void THistoryLoader::Arrived(std::uint64_t id, THistoryResult result, std::exception_ptr error) {
    const auto it = std::find_if(loads_.begin(), loads_.end(),
                                 [id](const auto& each) { return each->id == id; });
    if (it == loads_.end()) return;
    // The thread's last act was to post this call: the join is immediate.
    (*it)->thread.join();
    const bool wanted = it->get() == current_ && !(*it)->stop;
    loads_.erase(it);
    if (!wanted) return;
    current_ = nullptr;
    if (done_) done_(std::move(result), error);
}

} // namespace sorvex
