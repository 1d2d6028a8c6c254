/*
 * Runs one RunUpdateCheck on a private thread with a host that does nothing; the destructor raises
 * the shared atomic cancel flag, then joins the thread.
 */
#include "core/update/update_thread.h"

#include "core/support/run_host.h"

namespace sorvex {

TDLLDownLoadThread::TDLLDownLoadThread(TUpdateJob job, UpdateNotifyFn notify)
    : job_(std::move(job)), notify_(std::move(notify)) {}

TDLLDownLoadThread::~TDLLDownLoadThread() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

void TDLLDownLoadThread::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] {
        NullRunHost host;
        RunUpdateCheck(job_, host, notify_, &cancel_);
    });
}

} // namespace sorvex
