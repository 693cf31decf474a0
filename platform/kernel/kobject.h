// Kernel objects of the stand-in (internal, not installed).
//
// Every HANDLE the stand-in gives out for a kernel object (event, mutex,
// thread, file, pipe end, ...) names a KObject in one process-wide table.
// CloseHandle removes the handle from the table and drops the table's
// reference; an object lives while a handle or a waiter still refers to it.
//
// Waits: waitable state is read and changed under one process-wide mutex
// (WaitLock()) (events keep an atomic state and take the lock only to wake
// waiters, see sync.cpp); a change that can satisfy a waiter calls NotifyObject(obj),
// which wakes the threads waiting on that object to re-check their objects
// (NotifyWaiters() wakes every waiting thread). This keeps wait-any and
// wait-all exact (wait-all consumes auto-reset events only when every object
// is signalled at the same moment) without waking unrelated waiters.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace w32 {

enum class KKind { Event, Mutex, Thread, File, Pipe, Other };

class KObject {
public:
    explicit KObject(KKind kind) : kind_(kind) {}
    virtual ~KObject() = default;
    KKind Kind() const { return kind_; }

    // Waitable objects override these; both are called with WaitLock() held.
    virtual bool Waitable() const { return false; }
    virtual bool IsSignalled() const { return false; }
    // Called once when a wait is satisfied by this object (auto-reset
    // events reset, mutexes take ownership). True when the wait took over
    // a mutex that its owner abandoned (the wait returns WAIT_ABANDONED).
    virtual bool Acquire() { return false; }

    // Bumped by NotifyObject(this); a waiter spinning before it blocks
    // watches it without taking WaitLock().
    uint32_t ChangeCount() const { return changes_.load(std::memory_order_acquire); }
    void CountChange() { changes_.fetch_add(1, std::memory_order_release); }

private:
    KKind kind_;
    std::atomic<uint32_t> changes_{0};
};

using KRef = std::shared_ptr<KObject>;

// Adds an object to the table and returns its new handle (NULL on failure).
HANDLE AddObject(KRef object);
// The object a handle names, or NULL.
KRef FindObject(HANDLE handle);
template <typename T>
std::shared_ptr<T> FindAs(HANDLE handle, KKind kind) {
    KRef r = FindObject(handle);
    if (!r || r->Kind() != kind) return nullptr;
    return std::static_pointer_cast<T>(r);
}
// Removes a handle; false when the handle is not in the table.
bool RemoveObject(HANDLE handle);

std::mutex& WaitLock();
void NotifyWaiters();                  // call with WaitLock() held after a state change
void NotifyObject(KObject* object);  // the same, waking only the object's waiters

}  // namespace w32
