// Bilinear resize (method 16) of all sample types, and the 1-bit form.
//
// Position mapping of one axis (source length S, destination length D):
// destination index i maps to source position i * s with s = S / D when
// shrinking and s = (S - S / D) / D when enlarging; no half-sample offset.
// Each destination sample is the double-precision blend of the 2 x 2 source
// samples round its position; 8- and 16-bit results are truncated toward
// zero after a lift of 2^-49 of the blend that undoes its rounding, so flat
// images stay flat (bilinear_store.h); float and double results are stored
// as computed.
#pragma once

#include "core/containers.h"
#include "geometry/resize/resize_base.h"

namespace px {

// The scale of one axis by the rule above.
double BilinearScale(uint32_t srcLength, uint32_t dstLength);

// Column maps: fraction[i] = p - trunc(p) and index[i] = trunc(p) lowered to
// srcLength - 1, p = i * scale. An array that cannot be allocated is left
// empty.
void BuildBilinearMaps(uint32_t dstLength, uint32_t srcLength, PXArray<double>* fractions, PXArray<uint32_t>* indices);

// The fixed-point maps of the 1-bit form: fractions in 1/256 (0..255),
// indices not clamped.
void BuildBilinearMapsFixed(uint32_t dstLength, uint32_t srcLength, PXArray<uint32_t>* fractions,
                            PXArray<uint32_t>* indices);

template <typename T>
class CPXImgResizeBilinearT : public CPXResizeBaseT<T> {
public:
    ~CPXImgResizeBilinearT() override = default;

    bool Resize(const CPXImgBufBase<T>* src, CPXImgBufBase<T>* dst, uint32_t flags) override;

    // Packed 1-bit images (most significant bit first): widths and heights
    // in pixels, strides in bytes, channels not read. Each destination bit
    // is a fixed-point vote of its four source bits (set above 32768 of
    // 65536). Only the 8-bit class defines it.
    bool ResizeOneBit(const CPXImgBufBase<unsigned char>* src, CPXImgBufBase<unsigned char>* dst, uint32_t flags);
};

template <>
bool CPXImgResizeBilinearT<unsigned char>::ResizeOneBit(const CPXImgBufBase<unsigned char>* src,
                                                         CPXImgBufBase<unsigned char>* dst, uint32_t flags);

}  // namespace px
