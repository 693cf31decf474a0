/*
 * Keeps a mutex-guarded set of the addresses of open sources and destinations, so that a pointer
 * is looked up before anything is read through it. CheckIOArgument accepts an object only between
 * its registration and its removal.
 */
#include "core/io/io_registry.h"

#include <mutex>
#include <unordered_set>

#include "core/io/cpxio.h"
#include "core/operation_status.h"
#include "px6/px6_errors.h"

namespace px {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_set<const void*> objects;
};

// Never destroyed: callers may close handles while static destructors run.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

bool RegisterIO(CPXIO* io) {
    if (!io) return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    try {
        // Gives false for an address that is already listed; running out of memory ends in the
        // same answer.
        return r.objects.insert(io).second;
    } catch (...) {
        return false;
    }
}

bool UnregisterIO(CPXIO* io) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.objects.erase(io) != 0;
}

bool IsRegisteredValidIO(const void* pointer) {
    if (!pointer) return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Compares addresses alone; the object is first touched after it has been found.
    if (r.objects.find(pointer) == r.objects.end()) return false;
    const CPXIO* io = static_cast<const CPXIO*>(pointer);
    uint32_t kind = io->Kind();
    if (kind < CPXIO::kKindFile || kind > CPXIO::kKindDynamicMemory) return false;
    try {
        // Runs with the lock held, so IsValid must not call back into the registry: the mutex is
        // not recursive.
        return io->IsValid() != FALSE;
    } catch (...) {
        return false;
    }
}

bool CheckIOArgument(const void* io, OperationStatus& st) {
    if (!io) return SetError(st, PX_ERR_BADARG);
    if (!IsRegisteredValidIO(io)) return SetError(st, PX_ERR_INVALIDIO);
    return true;
}

}  // namespace px
