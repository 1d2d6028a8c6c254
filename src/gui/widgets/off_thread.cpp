#include "gui/widgets/off_thread.h"

#include <QMetaObject>

#include <algorithm>

namespace sorvex {

TOffThread::TOffThread(QObject* parent) : QObject(parent) {}

TOffThread::~TOffThread() {
    StopAndWait();
}

void TOffThread::Launch(Job job) {
    Stop();
    auto run = std::make_unique<Run>();
    Run* raw = run.get();
    const std::uint64_t id = raw->id = ++lastId_;
    runs_.push_back(std::move(run));
    current_ = raw;
    // Posted to this object: the destructor joins every thread before the object goes,
    // and a call still queued then is dropped with it.
    Post post = [this, id](std::function<void()> call) {
        QMetaObject::invokeMethod(
            this,
            [this, id, call = std::move(call)]() mutable { Arrived(id, std::move(call), false); },
            Qt::QueuedConnection);
    };
    raw->thread = std::thread([this, raw, id, job = std::move(job), post = std::move(post)] {
        Answer answer = job(raw->stop, post);
        QMetaObject::invokeMethod(
            this,
            [this, id, answer = std::move(answer)]() mutable {
                Arrived(id, std::move(answer), true);
            },
            Qt::QueuedConnection);
    });
}

void TOffThread::RunAside(std::function<void()> work) {
    auto run = std::make_unique<Run>();
    const std::uint64_t id = run->id = ++lastId_;
    run->thread = std::thread([this, id, work = std::move(work)] {
        work();
        QMetaObject::invokeMethod(
            this, [this, id] { Arrived(id, {}, true); }, Qt::QueuedConnection);
    });
    runs_.push_back(std::move(run));
}

bool TOffThread::Stop() {
    if (current_ == nullptr) return false;
    current_->stop = true;
    current_ = nullptr;
    return true;
}

void TOffThread::StopAndWait() {
    current_ = nullptr;
    for (auto& run : runs_)
        run->stop = true;
    for (auto& run : runs_)
        if (run->thread.joinable()) run->thread.join();
    // Answers still queued for these threads find nothing and are dropped.
    runs_.clear();
}

TOffThread::Run* TOffThread::Find(std::uint64_t id) {
    const auto it =
        std::find_if(runs_.begin(), runs_.end(), [id](const auto& run) { return run->id == id; });
    return it == runs_.end() ? nullptr : it->get();
}

void TOffThread::Arrived(std::uint64_t id, Answer answer, bool last) {
    Run* run = Find(id);
    if (run == nullptr) return;
    const bool wanted = run == current_ && !run->stop;
    if (last) {
        // The thread's last act was to post this call: the join is immediate.
        run->thread.join();
        std::erase_if(runs_, [run](const auto& each) { return each.get() == run; });
        if (wanted) current_ = nullptr;
    }
    if (wanted && answer) answer();
}

} // namespace sorvex
