// Nearest-sample resize (method 18): destination index i takes source index
// srcLength * i / dstLength (truncated), samples copied exactly. Never
// threaded; progress (channel, channels).
#pragma once

#include "geometry/resize/resize_base.h"

namespace px {

template <typename T>
class CPXSimpleResize : public CPXResizeBaseT<T> {
public:
    bool Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) override;
};

}  // namespace px
