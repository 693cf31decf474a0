#include "core/worker_pool.h"

#if defined(_WIN32) && !defined(PX6_WIN32_STANDIN)
#include <process.h>  // _beginthreadex
#endif

#include <algorithm>
#include <atomic>
#include <new>

#include "core/errors.h"
#include "core/fpu_control.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/thread_state.h"

namespace {

constexpr DWORD kShutdownWaitMs = 2000;

// A worker object is shared by the pool and its thread. Normally the pool
// deletes it after the thread has ended; a worker whose thread outlives the
// shutdown wait is handed over to its thread, which deletes it (and closes
// its idle event) when its loop ends, so nothing it uses is freed under it.
struct WorkerControl {
    std::atomic<int> owners{2};  // the pool and the thread
};

}  // namespace

// Extra per-worker state kept beside the fields every worker has.
struct CPXWorkerThreadExtra : CPXWorkerThread {
    WorkerControl control;
};

CPXThreadData::CPXThreadData() : hasProgressCallback(HasProgressCallback() ? 1 : 0) {}

namespace {

void ReleaseWorker(CPXWorkerThreadExtra* w) {
    if (w->control.owners.fetch_sub(1) == 1) {
        if (w->idleEvent) CloseHandle(w->idleEvent);
        delete w;
    }
}

}  // namespace

CPXWorkerPool::~CPXWorkerPool() {
    // Windows ends every thread before a library is unloaded; here the
    // threads still run during static destruction, so a pool that was never
    // shut down is stopped first.
    if (started_ && IsReady()) Shutdown();
    queue_.clear();
    idleEvents_.Release();
    workers_.clear();
}

bool CPXWorkerPool::IsReady() const {
    return workEvent_ && quitEvent_ && !workers_.empty() && idleEvents_.Count() > 0;
}

void CPXWorkerPool::Start() {
    if (started_) return;
    started_ = 1;
    const LibrarySettings& s = GetLibrarySettings();
    workerTimeout_ = s.workerTimeout;
    progressPeriod_ = s.progressPeriod;
    workEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    quitEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    InitializeCriticalSection(&queueLock_);
    lockMade_ = true;
    if (!workEvent_ || !quitEvent_) return;
    const uint32_t n = std::max<uint32_t>(2, std::min<uint32_t>(255, s.poolSize));
    try {
        workers_.reserve(n);  // so that adding a started worker cannot fail
    } catch (...) {
        return;
    }
    if (!idleEvents_.Resize(n)) return;
    uint32_t made = 0;
    for (uint32_t i = 0; i < n; ++i) {
        HANDLE idle = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        if (!idle) break;
        auto* w = new (std::nothrow) CPXWorkerThreadExtra();
        if (!w) {
            CloseHandle(idle);
            break;
        }
        w->pool = this;
        w->idleEvent = idle;
        w->workEvent = workEvent_;
        w->quitEvent = quitEvent_;
        unsigned id = 0;
        w->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WorkerMain, w, CREATE_SUSPENDED, &id));
        if (!w->thread) {
            CloseHandle(idle);
            delete w;
            break;
        }
        w->threadId = id;
        workers_.push_back(w);
        idleEvents_[made++] = idle;
    }
    if (made == 0) {
        idleEvents_.Release();
    }
    for (CPXWorkerThread* w : workers_)
        if (ResumeThread(w->thread) == 0xFFFFFFFFu) break;
}

bool CPXWorkerPool::TakeJob(QueuedJob* job) {
    EnterCriticalSection(&queueLock_);
    bool got = !queue_.empty();
    if (got) {
        *job = queue_.front();
        queue_.pop_front();
    } else {
        ResetEvent(workEvent_);
    }
    LeaveCriticalSection(&queueLock_);
    return got;
}

unsigned WINAPI CPXWorkerPool::WorkerMain(void* argument) {
    auto* w = static_cast<CPXWorkerThreadExtra*>(argument);
    px::X87ControlScope x87;  // Windows starts threads with 53-bit x87 precision
    HANDLE waits[2] = {w->quitEvent, w->workEvent};
    for (;;) {
        SetEvent(w->idleEvent);
        DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        ResetEvent(w->idleEvent);
        if (r != WAIT_OBJECT_0 + 1) break;
        QueuedJob job;
        if (!w->pool->TakeJob(&job)) continue;
        w->current = job;
        if (job.Valid()) {
            ResetEvent(job.doneEvent);
            job.proc(job.data);
            SetEvent(job.doneEvent);
        }
        w->current = QueuedJob{};
    }
    ReleaseWorker(w);
    _endthreadex(0);
    return 0;
}

void CPXWorkerPool::Shutdown() {
    if (!started_ || !workEvent_ || !quitEvent_) return;
    SetEvent(quitEvent_);
    bool orphaned = false;
    for (CPXWorkerThread* base : workers_) {
        auto* w = static_cast<CPXWorkerThreadExtra*>(base);
        const bool ended = WaitForSingleObject(w->thread, kShutdownWaitMs) == WAIT_OBJECT_0;
        if (ended) w->current = QueuedJob{};
        CloseHandle(w->thread);
        w->thread = nullptr;
        if (!ended) orphaned = true;
        ReleaseWorker(w);  // the thread deletes it if it is still running
    }
    workers_.clear();
    idleEvents_.Release();  // each worker closes its own idle event with itself
    if (lockMade_ && !orphaned) {
        DeleteCriticalSection(&queueLock_);
        lockMade_ = false;
    }
    if (!orphaned) {
        CloseHandle(workEvent_);
        CloseHandle(quitEvent_);
    }
    // With a worker still running, the events and the queue lock stay alive
    // for it; the quit event stays set so it ends after its job.
    workEvent_ = nullptr;
    quitEvent_ = nullptr;
}

namespace {

// Waits for every event group by group (at most 64 handles a wait), starting
// at group *next; `next` is the first group not yet complete and survives
// time-outs.
DWORD WaitGroups(const std::vector<HANDLE>& events, size_t* next, DWORD timeout) {
    const size_t groups = (events.size() + MAXIMUM_WAIT_OBJECTS - 1) / MAXIMUM_WAIT_OBJECTS;
    while (*next < groups) {
        const size_t first = *next * MAXIMUM_WAIT_OBJECTS;
        const DWORD count = static_cast<DWORD>(std::min<size_t>(MAXIMUM_WAIT_OBJECTS, events.size() - first));
        const DWORD r = WaitForMultipleObjects(count, events.data() + first, TRUE, timeout);
        if (r == WAIT_TIMEOUT) return WAIT_TIMEOUT;
        if (r != WAIT_OBJECT_0) return WAIT_FAILED;
        ++*next;
    }
    return WAIT_OBJECT_0;
}

// Waits without limit for every job of the call to end. When the grouped
// wait itself fails, the events are waited one by one.
void WaitUntilAllEnded(const std::vector<HANDLE>& events, size_t* next) {
    if (WaitGroups(events, next, INFINITE) == WAIT_OBJECT_0) return;
    for (size_t i = *next * MAXIMUM_WAIT_OBJECTS; i < events.size(); ++i) {
        while (WaitForSingleObject(events[i], INFINITE) == WAIT_FAILED) Sleep(1);
    }
}

void CloseEvents(std::vector<HANDLE>& events) {
    for (HANDLE h : events)
        if (h) CloseHandle(h);
    events.clear();
}

}  // namespace

uint32_t CPXWorkerPool::RunJobs(JobProc proc, PXArray<CPXThreadData*>* jobs) {
    if (workers_.empty() || !workEvent_ || !quitEvent_) return PX_ERR_NOPOOL;
    std::vector<HANDLE> events;
    bool listOk = jobs && jobs->Count() > 0;
    if (listOk) {
        try {
            events.reserve(jobs->Count());
        } catch (...) {
            listOk = false;
        }
    }
    if (!listOk) {
        DebugPrint("No jobs in thread pool.\n");
        return PX_ERR_BADARG;
    }
    for (uint32_t i = 0; i < jobs->Count(); ++i) {
        HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!e) {
            CloseEvents(events);
            return PX_ERR_OUTOFMEMORY;
        }
        events.push_back(e);
    }
    EnterCriticalSection(&queueLock_);
    try {
        for (uint32_t i = 0; i < jobs->Count(); ++i) {
            CPXThreadData* d = (*jobs)[i];
            if (d) d->jobIndex = i;
            QueuedJob q;
            q.data = d;
            q.proc = proc;
            q.doneEvent = events[i];
            q.jobIndex = i;
            queue_.push_back(q);
        }
    } catch (...) {
        // Jobs already queued still run; take back those of this call.
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                    [&](const QueuedJob& q) {
                                        return std::find(events.begin(), events.end(), q.doneEvent) != events.end();
                                    }),
                     queue_.end());
        LeaveCriticalSection(&queueLock_);
        // Nothing of this call is running or queued any more.
        CloseEvents(events);
        return PX_ERR_OUTOFMEMORY;
    }
    LeaveCriticalSection(&queueLock_);
    SetEvent(workEvent_);

    // A job whose record is NULL is never run by a worker; signal its event
    // here so the waits below cover only real work.
    for (uint32_t i = 0; i < jobs->Count(); ++i)
        if (!(*jobs)[i] || !proc) SetEvent(events[i]);

    // With a progress callback the wait wakes every progress period to
    // report the jobs' mean progress (a 0 from the callback cancels them);
    // without one it waits up to the worker time-out.
    const bool reporting = HasProgressCallback();
    const DWORD period = reporting ? progressPeriod_ : workerTimeout_;
    size_t next = 0;
    uint32_t result;
    for (;;) {
        const DWORD r = WaitGroups(events, &next, period);
        if (r == WAIT_OBJECT_0) {
            result = FirstJobError(*jobs);
            break;
        }
        if (r == WAIT_TIMEOUT && reporting) {
            result = px::ReportProgress(MeanJobProgress(*jobs), 100);
            if (result == 0) continue;
        } else {
            result = r == WAIT_TIMEOUT ? PX_ERR_TIMEOUT : PX_ERR_UNSUPPORTED;
        }
        CancelJobs(*jobs);
        WaitUntilAllEnded(events, &next);
        break;
    }
    CloseEvents(events);
    return result;
}

bool UseWorkerThreads(uint32_t flags) {
    return GetWorkerThreadCount() >= 2 && GetWorkerPool().IsReady() && !(flags & kFlagNoWorkerThreads);
}

uint32_t GetWorkerThreadCount() { return GetLibrarySettings().jobsPerOperation; }

void SplitRowsIntoBands(PXArray<RECT>* bands, uint32_t width, uint32_t height, uint32_t n) {
    if (!bands->Resize(n) || n == 0) return;
    LONG top = 0;
    for (uint32_t i = 0; i < n; ++i) {
        RECT& r = (*bands)[i];
        r.left = 0;
        r.top = top;
        r.right = static_cast<LONG>(width);
        r.bottom = (i + 1 == n) ? static_cast<LONG>(height) : static_cast<LONG>((height / n) * (i + 1));
        top = r.bottom;
    }
}

void SplitColumnsIntoBands(PXArray<RECT>* bands, uint32_t width, uint32_t height, uint32_t n) {
    if (!bands->Resize(n) || n == 0) return;
    LONG left = 0;
    for (uint32_t i = 0; i < n; ++i) {
        RECT& r = (*bands)[i];
        r.left = left;
        r.top = 0;
        r.right = (i + 1 == n) ? static_cast<LONG>(width) : static_cast<LONG>((width / n) * (i + 1));
        r.bottom = static_cast<LONG>(height);
        left = r.right;
    }
}

INT WINAPI ReportJobProgress(DWORD done, DWORD total, UINT_PTR user) {
    auto* job = reinterpret_cast<CPXThreadData*>(user);
    if (!job) return 1;
    // A total of 0 reports nothing new instead of dividing by zero.
    if (total != 0) job->percentDone = static_cast<double>(done) * 100.0 / static_cast<double>(total);
    return job->cancel == 1 ? 0 : 1;
}

uint32_t MeanJobProgress(const PXArray<CPXThreadData*>& jobs) {
    if (jobs.Count() == 0) return 0;
    double sum = 0.0;
    for (uint32_t i = 0; i < jobs.Count(); ++i)
        if (jobs[i]) sum += jobs[i]->percentDone;
    return static_cast<uint32_t>(sum / jobs.Count());
}

void CancelJobs(PXArray<CPXThreadData*>& jobs) {
    for (uint32_t i = 0; i < jobs.Count(); ++i)
        if (jobs[i]) jobs[i]->cancel = 1;
}

uint32_t FirstJobError(const PXArray<CPXThreadData*>& jobs) {
    for (uint32_t i = 0; i < jobs.Count(); ++i)
        if (jobs[i] && jobs[i]->result != 0) return jobs[i]->result;
    return 0;
}
