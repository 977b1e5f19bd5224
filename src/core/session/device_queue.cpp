/*
 * Runs posted jobs one at a time on a single worker thread, started by the first Post. One mutex
 * guards the job deque, the running count and the stop flag; FWake wakes the worker, and FIdle
 * wakes WaitIdle once the deque is empty and no job runs.
 */
#include "session/device_queue.h"

#include <chrono>

namespace bv::session {

void SleepFor(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DeviceQueue::~DeviceQueue()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    if (FWorker.joinable())
        FWorker.join();
}

void DeviceQueue::Post(Job job)
{
    {
        std::lock_guard lock(FMutex);
        FJobs.push_back(std::move(job));
        if (!FWorker.joinable())
            FWorker = std::thread([this] { run(); });
    }
    FWake.notify_one();
}

bool DeviceQueue::Busy() const
{
    std::lock_guard lock(FMutex);
    return !FJobs.empty() || FRunning != 0;
}

void DeviceQueue::WaitIdle()
{
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FJobs.empty() && FRunning == 0; });
}

void DeviceQueue::run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
        // Reached empty only when stopping, so every queued job runs before the destructor's join
        // returns.
        if (FJobs.empty())
            return;
        Job job = std::move(FJobs.front());
        FJobs.pop_front();
        FRunning = 1;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job reports through its own completion; one that throws must not end the queue.
        }
        // The job is released before the lock is taken again, so its captured state is destroyed
        // outside the lock.
        job = nullptr;
        lock.lock();
        FRunning = 0;
        if (FJobs.empty())
            FIdle.notify_all();
    }
}

} // namespace bv::session
