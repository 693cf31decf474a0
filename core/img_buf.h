// Typed pixel buffers. Sample (x, y, c) lies at data[stride * y + channels * x + c];
// the stride counts samples of T, not bytes.
//   CPXImgBuf<T>             owns its samples
//   CPXImgBufExtern<T>       borrows a caller's samples
//   CPXImgBufExternConst<T>  borrows a caller's read-only samples
#pragma once

#include <cstdint>
#include <cstring>

#include "core/checked_size.h"
#include "core/containers.h"

template <typename T>
class CPXImgBufBase {
public:
    virtual ~CPXImgBufBase() = default;
    virtual T* Data() = 0;
    virtual const T* ConstData() const = 0;

    T GetSample(uint32_t x, uint32_t y, uint32_t c) const {
        return ConstData()[static_cast<size_t>(stride) * y + static_cast<size_t>(channels) * x + c];
    }
    T* SamplePtr(uint32_t x, uint32_t y, uint32_t c) {
        return Data() + static_cast<size_t>(stride) * y + static_cast<size_t>(channels) * x + c;
    }
    T* Row(uint32_t y) { return Data() + static_cast<size_t>(stride) * y; }
    const T* ConstRow(uint32_t y) const { return ConstData() + static_cast<size_t>(stride) * y; }

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    uint32_t stride = 0;
};

// Owning buffer. A failed allocation (also a sample count that does not fit)
// leaves the fields set and Data() NULL; users test Data() and report
// error 1.
template <typename T>
class CPXImgBuf : public CPXImgBufBase<T> {
public:
    CPXImgBuf() = default;
    CPXImgBuf(uint32_t w, uint32_t h, uint32_t c) { Allocate(w, h, c); }
    CPXImgBuf(uint32_t w, uint32_t h, uint32_t c, uint32_t s) { Allocate(w, h, c, s); }
    CPXImgBuf(const CPXImgBuf&) = delete;
    CPXImgBuf& operator=(const CPXImgBuf&) = delete;
    ~CPXImgBuf() override { samples_.Release(); }

    T* Data() override { return samples_.Data(); }
    const T* ConstData() const override { return samples_.Data(); }

    virtual void Release() {
        samples_.Release();
        this->width = this->height = this->channels = this->stride = 0;
    }

    // stride = width * channels. False when the size does not fit or no
    // memory was had.
    bool Allocate(uint32_t w, uint32_t h, uint32_t c) {
        uint32_t s = 0;
        bool strideFits = px::CheckedMul(w, c, &s);
        Release();
        this->width = w;
        this->height = h;
        this->channels = c;
        this->stride = s;
        return strideFits && AllocateSamples(h, s);
    }

    bool Allocate(uint32_t w, uint32_t h, uint32_t c, uint32_t s) {
        Release();
        this->width = w;
        this->height = h;
        this->channels = c;
        this->stride = s;
        return AllocateSamples(h, s);
    }

    // Exchanges fields and samples with another buffer without copying.
    void Swap(CPXImgBuf& other) {
        std::swap(this->width, other.width);
        std::swap(this->height, other.height);
        std::swap(this->channels, other.channels);
        std::swap(this->stride, other.stride);
        samples_.SwapStorage(other.samples_);
    }

    bool CopyFrom(const CPXImgBufBase<T>& other) {
        if (!Allocate(other.width, other.height, other.channels, other.stride)) return false;
        const T* src = other.ConstData();
        T* dst = Data();
        if (!src || !dst) return false;
        for (uint32_t y = 0; y < this->height; ++y)
            std::memcpy(dst + static_cast<size_t>(this->stride) * y, src + static_cast<size_t>(other.stride) * y,
                        static_cast<size_t>(this->stride) * sizeof(T));
        return true;
    }

    PXArray<T>& Samples() { return samples_; }

private:
    bool AllocateSamples(uint32_t rows, uint32_t s) {
        uint32_t n;
        if (!px::CheckedMul(rows, s, &n)) return false;
        if (n == 0) return true;
        return samples_.Resize(n);
    }

    PXArray<T> samples_;
};

template <typename T>
class CPXImgBufExtern : public CPXImgBufBase<T> {
public:
    T* Data() override { return data; }
    const T* ConstData() const override { return data; }
    T* data = nullptr;
};

template <typename T>
class CPXImgBufExternConst : public CPXImgBufBase<T> {
public:
    // A read-only view has no writable data.
    T* Data() override { return nullptr; }
    const T* ConstData() const override { return data; }
    const T* data = nullptr;
};

namespace px {

// Fills a borrowed view from an export's arguments (stride passed unchanged).
template <typename T>
inline CPXImgBufExtern<T> MakeView(T* data, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride) {
    CPXImgBufExtern<T> v;
    v.data = data;
    v.width = width;
    v.height = height;
    v.channels = channels;
    v.stride = stride;
    return v;
}

template <typename T>
inline CPXImgBufExternConst<T> MakeConstView(const T* data, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride) {
    CPXImgBufExternConst<T> v;
    v.data = data;
    v.width = width;
    v.height = height;
    v.channels = channels;
    v.stride = stride;
    return v;
}

}  // namespace px
