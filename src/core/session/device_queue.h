#pragma once
// One worker that runs every conversation with the mouse, one after the other, so no two can
// interleave and no front end waits on the mouse from its own thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace bv::session {

/// Waits `ms` milliseconds; the queue's jobs wait through it, so tests run without waiting.
using Sleeper = std::function<void(int ms)>;

/// Sleeps on the calling thread.
void SleepFor(int ms);

class DeviceQueue {
public:
    using Job = std::function<void()>;

    /// The worker starts with the first job.
    DeviceQueue() = default;
    DeviceQueue(const DeviceQueue&) = delete;
    DeviceQueue& operator=(const DeviceQueue&) = delete;
    /// Runs every job already posted, then ends the worker.
    ~DeviceQueue();

    /// Runs `job` on the worker after every job posted before it. A job that throws is ended there;
    /// the queue goes on with the next.
    void Post(Job job);
    /// True while a job runs or waits.
    [[nodiscard]] bool Busy() const;
    /// Returns when every job posted so far has finished. Not from a job.
    void WaitIdle();

private:
    void run();

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<Job> FJobs;
    std::size_t FRunning = 0;
    bool FStopping = false;
    std::thread FWorker;
};

} // namespace bv::session
