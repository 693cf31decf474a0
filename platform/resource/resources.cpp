// Resources of the Win32 stand-in: a table of byte blocks registered at run
// time, keyed by module, type and name.
#include <windows.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "common/fail_hooks.h"

namespace {

// A resource name or type: an integer id or an upper-cased ASCII string.
struct ResourceKey {
    // Tells which of the next two fields carries the key. The other keeps its default, which is
    // what lets operator== compare all three.
    bool isId = false;
    WORD id = 0;
    std::string name;
    bool operator==(const ResourceKey& o) const { return isId == o.isId && id == o.id && name == o.name; }
};

struct Resource {
    HMODULE module;
    ResourceKey type;
    ResourceKey name;
    std::vector<unsigned char> data;
};

struct ResourceTable {
    std::mutex lock;
    std::list<Resource> entries;  // HRSRC values are addresses of entries (stable in a list)
};

ResourceTable& Table() {
    // Not deleted, so lookups still work during static destruction.
    static ResourceTable* table = new ResourceTable;
    return *table;
}

// Changes ASCII letters only and ignores the locale, so the UTF-8 bytes of wide names pass through
// unaltered.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// "#123" stands for the id 123.
ResourceKey KeyFromString(std::string s) {
    ResourceKey k;
    // The size limit allows at most five digits, so stoul cannot overflow. "#00123" becomes id
    // 123, while "#123456" stays a string.
    if (s.size() > 1 && s[0] == '#' &&
        std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; }) && s.size() <= 6) {
        unsigned long v = std::stoul(s.substr(1));
        // Five digits can still exceed a WORD: "#70000" fails here and is kept as the string name.
        if (v <= 0xFFFF) {
            k.isId = true;
            k.id = static_cast<WORD>(v);
            return k;
        }
    }
    std::transform(s.begin(), s.end(), s.begin(), Upper);
    k.name = std::move(s);
    return k;
}

ResourceKey KeyOf(LPCSTR text) {
    // A pointer value that fits in 16 bits is the id itself, so it must be recognised before
    // anything reads through it as text.
    if (IS_INTRESOURCE(text)) {
        ResourceKey k;
        k.isId = true;
        k.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(text));
        return k;
    }
    return KeyFromString(text);
}

// Wide names: characters above 0x7F are kept as UTF-8 so that they only
// match the same text.
ResourceKey KeyOf(LPCWSTR text) {
    if (IS_INTRESOURCE(text)) {
        ResourceKey k;
        k.isId = true;
        k.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(text));
        return k;
    }
    std::string s;
    for (const WCHAR* p = text; *p; ++p) {
        uint32_t c = *p;
        // One to three bytes per unit, by size: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (c >> 6)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xE0 | (c >> 12)));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return KeyFromString(std::move(s));
}

// Linear search that takes no lock itself; the caller must hold the table's lock, which is not
// recursive.
Resource* FindEntry(HMODULE module, const ResourceKey& type, const ResourceKey& name) {
    for (Resource& r : Table().entries)
        if (r.module == module && r.type == type && r.name == name) return &r;
    return nullptr;
}

// The entry an HRSRC names, if it is still registered.
Resource* EntryOf(HRSRC handle) {
    // Compares addresses and doesn't read through the handle, so a value that matches no entry
    // just gives null. The caller holds the table's lock.
    for (Resource& r : Table().entries)
        if (&r == handle) return &r;
    return nullptr;
}

}  // namespace

extern "C" {

W32API HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    // The failure hook is asked first, so it is called even when name or type is null.
    if (w32::ConsumeFailure("FindResourceA") || !name || !type) return nullptr;
    ResourceTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return FindEntry(module, KeyOf(type), KeyOf(name));
}

W32API HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (w32::ConsumeFailure("FindResourceW") || !name || !type) return nullptr;
    ResourceTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return FindEntry(module, KeyOf(type), KeyOf(name));
}

W32API HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
    if (w32::ConsumeFailure("LoadResource")) return nullptr;
    ResourceTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    Resource* r = EntryOf(resource);
    // The handle must belong to the module passed in; a mismatch is treated like an unknown
    // handle.
    if (!r || r->module != module) return nullptr;
    // An empty resource still needs a non-NULL address.
    static unsigned char empty = 0;
    // Points into the entry's own vector, with no copy made. The address lasts until the same
    // resource is added again or its module's resources are removed.
    return r->data.empty() ? static_cast<HGLOBAL>(&empty) : static_cast<HGLOBAL>(r->data.data());
}

// LoadResource already returns the address of the bytes, so there is nothing to convert.
W32API LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

// LoadResource allocates nothing for each call, so there is nothing to release. In Win32, FALSE is
// this function's success value.
W32API BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

W32API DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
    ResourceTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    Resource* r = EntryOf(resource);
    // 0 therefore means either an unknown handle or an empty resource; LoadResource tells them
    // apart by returning null only for the first, unless its failure hook fires.
    if (!r || r->module != module) return 0;
    return static_cast<DWORD>(r->data.size());
}

W32API BOOL Win32CompatAddResource(HMODULE module, LPCSTR type, LPCSTR name, const void* data, DWORD size) {
    // Null data is accepted only with size 0, which registers an empty resource.
    if (!type || !name || (!data && size)) return FALSE;
    ResourceKey typeKey = KeyOf(type), nameKey = KeyOf(name);
    ResourceTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Adding the same module, type and name again replaces the bytes in the existing entry, so its
    // HRSRC remains valid and no duplicate arises.
    Resource* r = FindEntry(module, typeKey, nameKey);
    if (!r) {
        t.entries.push_back(Resource{module, typeKey, nameKey, {}});
        r = &t.entries.back();
    }
    const unsigned char* p = static_cast<const unsigned char*>(data);
    r->data.assign(p, p + size);
    return TRUE;
}

W32API BOOL Win32CompatAddBitmapResource(HMODULE module, LPCSTR name, const void* packedDib, DWORD size) {
    return Win32CompatAddResource(module, RT_BITMAP, name, packedDib, size);
}

W32API void Win32CompatRemoveResources(HMODULE module) {
    ResourceTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Handles of the removed entries are no longer found by EntryOf, and addresses obtained from
    // LoadResource for them become invalid.
    t.entries.remove_if([module](const Resource& r) { return r.module == module; });
}

}  // extern "C"
