// The process-wide worker pool and the job records of banded operations.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/containers.h"

// Base of every job record. Derived records add the band's parameters.
class CPXThreadData {
public:
    CPXThreadData();
    virtual ~CPXThreadData() = default;

    uint8_t hasProgressCallback;  // HasProgressCallback() of the constructing thread
    // Written by one thread and read by another between waits; atomics keep
    // these one-word exchanges well defined.
    std::atomic<uint8_t> cancel{0};       // set to 1 by the pool to cancel
    std::atomic<double> percentDone{0.0};  // written by the progress relay
    uint32_t jobIndex = 0;
    uint32_t result = 0;            // the job's error code
};

typedef void(WINAPI* JobProc)(CPXThreadData* data);

struct QueuedJob {
    CPXThreadData* data = nullptr;
    JobProc proc = nullptr;
    HANDLE doneEvent = nullptr;
    uint32_t jobIndex = 0xFFFFFFFFu;
    bool Valid() const { return data != nullptr && proc != nullptr; }
};

class CPXWorkerPool;

class CPXWorkerThread {
public:
    CPXWorkerPool* pool = nullptr;
    QueuedJob current;
    uint32_t threadId = 0;
    HANDLE thread = nullptr;
    HANDLE idleEvent = nullptr;
    HANDLE workEvent = nullptr;
    HANDLE quitEvent = nullptr;
};

class CPXWorkerPool {
public:
    CPXWorkerPool() = default;
    ~CPXWorkerPool();
    CPXWorkerPool(const CPXWorkerPool&) = delete;
    CPXWorkerPool& operator=(const CPXWorkerPool&) = delete;

    void Start();
    void Shutdown();
    bool IsReady() const;
    uint32_t RunJobs(JobProc proc, PXArray<CPXThreadData*>* jobs);
    size_t WorkerCount() const { return workers_.size(); }

private:
    static unsigned WINAPI WorkerMain(void* argument);
    bool TakeJob(QueuedJob* job);

    uint32_t progressPeriod_ = 200;
    uint32_t workerTimeout_ = INFINITE;
    std::vector<CPXWorkerThread*> workers_;
    PXArray<HANDLE> idleEvents_;
    HANDLE workEvent_ = nullptr;
    HANDLE quitEvent_ = nullptr;
    std::deque<QueuedJob> queue_;
    CRITICAL_SECTION queueLock_{};
    bool lockMade_ = false;
    uint8_t started_ = 0;
};

CPXWorkerPool& GetWorkerPool();

// True when jobs per operation >= 2, the pool is ready and flags bit
// 0x100000 is clear.
bool UseWorkerThreads(uint32_t flags);
uint32_t GetWorkerThreadCount();

void SplitRowsIntoBands(PXArray<RECT>* bands, uint32_t width, uint32_t height, uint32_t n);
void SplitColumnsIntoBands(PXArray<RECT>* bands, uint32_t width, uint32_t height, uint32_t n);

// The progress relay that job procedures install on their worker thread
// (the job record travels as the user value).
INT WINAPI ReportJobProgress(DWORD done, DWORD total, UINT_PTR job);

uint32_t MeanJobProgress(const PXArray<CPXThreadData*>& jobs);
void CancelJobs(PXArray<CPXThreadData*>& jobs);
uint32_t FirstJobError(const PXArray<CPXThreadData*>& jobs);

// Destroys every record of a job array and frees it.
template <typename Job>
void DestroyJobArray(Job*& holder) {
    delete[] holder;
    holder = nullptr;
}

constexpr uint32_t kFlagNoWorkerThreads = 0x100000u;
