// Inpainting by fast marching: the pixels a mask marks are filled from the
// edge of the hole inwards. A front computes every hole pixel's distance to
// the edge; pixels are visited strictly by increasing distance and each
// receives, channel by channel, an estimate from the known pixels within a
// radius: Telea's level-set estimate with its gradient correction, or a
// Navier-Stokes style mean weighted by alignment with the isophotes.
//
// The working planes are (width + 2) x (height + 2), image pixel (x, y) at
// plane position (row y + 1, column x + 1), with a one-pixel frame that
// counts as known at distance 1,000,000.
#pragma once

#include <cstdint>
#include <vector>

#include "core/img_buf.h"

namespace px {

// The queue of the march: pixels by ascending distance, equal distances in
// the order they were pushed. Its capacity is the number of non-zero pixels
// of the plane given to Init; popped places are reused.
class NarrowBand {
public:
    // False when the plane has no non-zero pixel or no memory can be had.
    bool Init(const CPXImgBuf<unsigned char>& plane);
    // Pushes every non-zero pixel at distance 0, rows top to bottom.
    bool AddNonZero(const CPXImgBuf<unsigned char>& plane);
    // False when the queue is full.
    bool Push(int32_t row, int32_t column, float distance);
    // False when the queue is empty.
    bool Pop(int32_t* row, int32_t* column);

private:
    struct Entry {
        float distance;
        uint64_t order;
        int32_t row, column;
    };
    static bool After(const Entry& a, const Entry& b) {
        return a.distance > b.distance || (a.distance == b.distance && a.order > b.order);
    }
    std::vector<Entry> heap_;
    size_t capacity_ = 0;
    uint64_t pushes_ = 0;
};

// The arrival distance from a vertical (row1, column1) and a horizontal
// (row2, column2) neighbour; state 2 is a hole not yet reached.
float SolveEikonal(int32_t row1, int32_t column1, int32_t row2, int32_t column2,
                   const CPXImgBuf<unsigned char>& state, const CPXImgBuf<float>& distance);

// flags bit 0: Telea's estimate, else Navier-Stokes; bit 1: channel 3 kept
// as copied. T = unsigned char, unsigned short, float, double. Errors (false,
// code in `error`): 5 for sizes or channel counts that do not match (1, 3
// or 4 channels), an image narrower or lower than 2 pixels, or a mask that
// covers the whole image (nothing to fill from); 1 for working memory; the
// dilation's code. A mask without any marked pixel copies the source.
template <typename T>
bool FastMarchingInpaint(const CPXImgBufBase<T>& source, const CPXImgBufBase<unsigned char>& mask,
                         CPXImgBufBase<T>& destination, int32_t radius, uint32_t flags, uint32_t& error);

}  // namespace px
