// The history page's loads on threads of their own, so the window keeps painting and the
// search run keeps going while a year of rows is read. Only the latest load counts: a new
// one makes the older ones stop and drops what they read. Every call and every report
// happens on the thread that owns the loader (the window's).
#pragma once

#include "core/history/history_query.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace sorvex {

class THistoryLoader : public QObject {
    Q_OBJECT
public:
    // Reads on the loading thread; must stop (throwing) soon after the flag turns true.
    using Job = std::function<THistoryResult(const std::atomic<bool>& stop)>;
    // The latest load's end: its rows, or the error it raised (a refused filter value, a
    // database failure). Never called for a load that was stopped or superseded.
    using Done = std::function<void(THistoryResult result, std::exception_ptr error)>;

    explicit THistoryLoader(Done done, QObject* parent = nullptr);
    // Stops every load and waits for its thread: nothing reads the file afterwards.
    ~THistoryLoader() override;

    // Starts a load; the one going before it is stopped and its result dropped.
    void Start(Job job);
    // True from Start until the latest load reported or was stopped.
    bool Busy() const { return current_ != nullptr; }
    // Stops the latest load without a report; false when none was going. Its thread winds
    // down on its own.
    bool Stop();
    // Stops every load and returns once no thread of the loader reads the file.
    void StopAndWait();
    // Frees rows on a thread of the loader: unmapping the memory of millions of rows
    // would stall the window for a good part of a second.
    void Discard(ResultTable rows);

private:
    struct Load {
        std::uint64_t id = 0; // reports name their load by it, never by address
        std::atomic<bool> stop{false};
        std::thread thread;
    };
    void Arrived(std::uint64_t id, THistoryResult result, std::exception_ptr error);

    Done done_;
    std::vector<std::unique_ptr<Load>> loads_; // every thread not yet joined
    Load* current_ = nullptr;
    std::uint64_t lastId_ = 0;
};

} // namespace sorvex
