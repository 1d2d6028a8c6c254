// TDLLDownLoadThread: runs one update check on its own thread and hands every notification
// to a callback (which must pass it on to the window's thread itself).
#pragma once

#include "core/update/updater.h"

#include <atomic>
#include <thread>

namespace sorvex {

class TDLLDownLoadThread {
public:
    TDLLDownLoadThread(TUpdateJob job, UpdateNotifyFn notify);
    // Asks the check to end at the next file and waits for it.
    ~TDLLDownLoadThread();
    TDLLDownLoadThread(const TDLLDownLoadThread&) = delete;
    TDLLDownLoadThread& operator=(const TDLLDownLoadThread&) = delete;

    void Start();
    const std::string& ListUrl() const { return job_.ListUrl; }

private:
    TUpdateJob job_;
    UpdateNotifyFn notify_;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace sorvex
