// Work that would hold the window's thread (a history load, the rank chart's query, a
// deletion, a message to a robot, the update check) runs on a thread of its own, and its
// answer comes back to the window's thread through the event loop. Only the latest work
// counts: starting another turns the stop flag of the one going and drops its answer.
// Every call and every answer happens on the thread that owns the object (the window's).
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace sorvex {

class TOffThread : public QObject {
    Q_OBJECT
public:
    explicit TOffThread(QObject* parent = nullptr);
    // Stops every work and waits for its thread: nothing it uses may go before.
    ~TOffThread() override;

    // A way for the work to hand something to the owner's thread while it runs (progress,
    // notices): the call runs there, in order, unless the work was stopped or replaced.
    using Post = std::function<void(std::function<void()> call)>;

    // Runs work(stop, post) on a new thread and then done(result, error) on the owner's
    // thread, error being what work threw. Stops the work going before; neither done nor
    // a posted call of a stopped or replaced work ever runs. A stopped work's result is
    // dropped on its own thread.
    template <typename Result, typename Work, typename Done> void Start(Work work, Done done) {
        struct Outcome {
            Result result{};
            std::exception_ptr error;
        };
        Launch([work = std::move(work), done = std::move(done)](
                   const std::atomic<bool>& stop, const Post& post) mutable -> Answer {
            auto outcome = std::make_shared<Outcome>();
            try {
                outcome->result = work(stop, post);
            } catch (...) {
                outcome->error = std::current_exception();
            }
            if (stop) return {};
            // Moved, never copied: a result may be a table of millions of rows.
            return [outcome, done = std::move(done)]() mutable {
                done(std::move(outcome->result), outcome->error);
            };
        });
    }

    // Work that nobody waits for (freeing a big result): Start does not stop it, Stop and
    // Busy do not count it, StopAndWait and the destructor wait for it.
    void RunAside(std::function<void()> work);

    // True from Start until the latest work answered or was stopped.
    bool Busy() const { return current_ != nullptr; }
    // Stops the latest work without an answer; false when none was going. Its thread winds
    // down on its own.
    bool Stop();
    // Stops every work and returns once none of the threads runs.
    void StopAndWait();

private:
    // What a work hands to the owner's thread at its end; empty for nothing.
    using Answer = std::function<void()>;
    using Job = std::function<Answer(const std::atomic<bool>& stop, const Post& post)>;
    struct Run {
        std::uint64_t id = 0; // answers name their work by it, never by address
        std::atomic<bool> stop{false};
        std::thread thread;
    };
    void Launch(Job job);
    // On the owner's thread: a posted call of a work, or its end (last = true).
    void Arrived(std::uint64_t id, Answer answer, bool last);
    Run* Find(std::uint64_t id);

    std::vector<std::unique_ptr<Run>> runs_; // every thread not yet joined
    Run* current_ = nullptr;
    std::uint64_t lastId_ = 0;
};

} // namespace sorvex
