// Out-parameters at the export boundary: the exports take DWORD*, the code
// inside writes uint32_t. They are one type in the stand-in; Windows' DWORD
// is unsigned long, the same size but another type, so a pointer of one is
// no pointer of the other. DwordOut hands the body a uint32_t* (or NULL for
// a NULL argument) and writes the value back when the full expression ends;
// a value the body leaves alone comes back unchanged.
#pragma once

#include <windows.h>

#include <cstdint>

namespace px {

class DwordOut {
public:
    explicit DwordOut(DWORD* target) : target_(target), value_(target ? static_cast<uint32_t>(*target) : 0) {}
    ~DwordOut() {
        if (target_) *target_ = value_;
    }
    DwordOut(const DwordOut&) = delete;
    DwordOut& operator=(const DwordOut&) = delete;

    operator uint32_t*() { return target_ ? &value_ : nullptr; }

private:
    DWORD* target_;
    uint32_t value_;
};

}  // namespace px
