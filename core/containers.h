// The library's containers: PXArray<T> (owning resizable array of scratch
// planes, byte blocks, band and job lists), PXPtrVector<T> (owning list of
// pointers) and CFileDataTag (a tagged byte block: JPEG marker or comment,
// ZEV or QOR tag).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

// Owning array. data is NULL exactly when count is 0. Resizing never throws
// and leaves elements uninitialised (arrays of PXArray records are the
// exception: their elements are constructed as empty arrays).
template <typename T>
class PXArray {
public:
    PXArray() = default;
    PXArray(const PXArray&) = delete;
    ~PXArray() { Release(); }

    // Resize to n elements. The same count keeps the storage and contents;
    // anything else releases first. A failed allocation (also a byte size
    // that does not fit in 32 bits) leaves the array empty.
    bool Resize(uint32_t n) {
        if (n == count_ && data_ != nullptr) return true;
        Release();
        if (n == 0) return true;
        if (static_cast<uint64_t>(n) * sizeof(T) > 0xFFFFFFFFull) return false;
        T* p;
        if constexpr (std::is_trivially_default_constructible_v<T>) {
            p = static_cast<T*>(::operator new(static_cast<size_t>(n) * sizeof(T), std::nothrow));
        } else {
            p = new (std::nothrow) T[n];
        }
        if (!p) return false;
        data_ = p;
        count_ = n;
        return true;
    }

    void Release() {
        if (data_) {
            if constexpr (std::is_trivially_default_constructible_v<T>) {
                ::operator delete(data_);
            } else {
                delete[] data_;
            }
        }
        data_ = nullptr;
        count_ = 0;
        label_ = nullptr;
    }

    void Fill(const T* value) {
        for (uint32_t i = 0; i < count_; ++i) data_[i] = *value;
    }

    // Resize(n) and copy n bytes; false when no storage was had (also n = 0).
    bool Assign(const void* source, uint32_t n) {
        static_assert(sizeof(T) == 1, "Assign copies bytes");
        Resize(n);
        if (!data_) return false;
        std::memcpy(data_, source, n);
        return true;
    }

    // Resize to other.count - offset and copy the other's bytes from offset.
    bool AssignFromOffset(const PXArray& other, uint32_t offset) {
        static_assert(sizeof(T) == 1, "AssignFromOffset copies bytes");
        if (offset >= other.count_) {
            Release();
            return true;
        }
        Resize(other.count_ - offset);
        if (data_) std::memcpy(data_, other.data_ + offset, count_);
        return true;
    }

    PXArray& operator=(const PXArray& other) {
        if (this == &other) return *this;
        Resize(other.count_);
        if (data_ && other.data_) {
            if constexpr (std::is_trivially_copyable_v<T>) {
                std::memcpy(data_, other.data_, static_cast<size_t>(count_) * sizeof(T));
            } else {
                for (uint32_t i = 0; i < count_; ++i) data_[i] = other.data_[i];
            }
        }
        return *this;
    }

    // Exchanges storage (count and data); labels stay.
    void SwapStorage(PXArray& other) {
        std::swap(count_, other.count_);
        std::swap(data_, other.data_);
    }

    T* Data() { return data_; }
    const T* Data() const { return data_; }
    uint32_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

private:
    uint32_t count_ = 0;
    T* data_ = nullptr;
    const char* label_ = nullptr;  // debug label, never read
};

// Owning list of pointers: clearing or destroying deletes every non-NULL
// element.
template <typename T>
class PXPtrVector {
public:
    PXPtrVector() = default;
    PXPtrVector(const PXPtrVector&) = delete;
    PXPtrVector& operator=(const PXPtrVector&) = delete;
    virtual ~PXPtrVector() { Clear(); }

    void Add(T* element) { items_.push_back(element); }
    void Clear() {
        for (T* p : items_) delete p;
        items_.clear();
    }
    // Removes element i (deleting it).
    void RemoveAt(size_t i) {
        if (i >= items_.size()) return;
        delete items_[i];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    size_t Size() const { return items_.size(); }
    T* operator[](size_t i) const { return items_[i]; }
    std::vector<T*>& Items() { return items_; }
    const std::vector<T*>& Items() const { return items_; }

private:
    std::vector<T*> items_;
};

// One tagged byte block.
struct CFileDataTag {
    uint32_t id = 0;        // marker code (0 for ZEV tags)
    std::string text;       // comment text or a ZEV tag's four-character name
    PXArray<unsigned char> data;
};
