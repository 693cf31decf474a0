// Registry of live EXIF readers and writers.
#include "codecs/metadata/exif_handles.h"

#include <mutex>
#include <unordered_set>

namespace px {

namespace {

// Keeps two mutex-guarded sets of addresses, one for readers and one for writers. Registering puts
// an address in, unregistering takes it out, and the test looks it up by value, so the pointer
// asked about is never dereferenced.
struct Registry {
    std::mutex lock;
    std::unordered_set<const void*> items;

    bool Add(const void* p) {
        // Locking and the insertion's allocation can both throw; either gives false, the same
        // answer as for an address already listed.
        try {
            std::lock_guard<std::mutex> g(lock);
            return items.insert(p).second;
        } catch (...) {
            return false;
        }
    }
    bool Remove(const void* p) {
        std::lock_guard<std::mutex> g(lock);
        return items.erase(p) != 0;
    }
    bool Has(const void* p) {
        std::lock_guard<std::mutex> g(lock);
        return items.count(p) != 0;
    }
};

// Built on first use, so registering works even while other files' statics are still being
// initialised.
Registry& Readers() {
    static Registry r;
    return r;
}

Registry& Writers() {
    static Registry r;
    return r;
}

}  // namespace

bool RegisterExifReader(CPXEXIFReader* reader) { return Readers().Add(reader); }
bool UnregisterExifReader(CPXEXIFReader* reader) { return Readers().Remove(reader); }
bool IsExifReader(const void* pointer) { return pointer && Readers().Has(pointer); }

bool RegisterExifWriter(CPXEXIFWriter* writer) { return Writers().Add(writer); }
bool UnregisterExifWriter(CPXEXIFWriter* writer) { return Writers().Remove(writer); }
bool IsExifWriter(const void* pointer) { return pointer && Writers().Has(pointer); }

}  // namespace px
