// One-pixel lines between integer end points: Bresenham's walk on 1-bit
// images and on images of 1 to 4 bytes per pixel (the colour stored as it
// stands), and Xiaolin Wu's anti-aliased line blended into 3- and 4-byte
// images. Only pixels inside the image are touched; the walk is cut to the
// image arithmetically, so a line far outside costs nothing. Nothing is
// allocated and nothing reports progress.
#pragma once

#include <cstdint>

#include "core/img_buf.h"
#include "core/operation_status.h"

// value 0 clears the line's bits, any other value sets them; flags are not
// read.
bool DrawLine1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t value, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2, uint32_t flags, OperationStatus& st);

// bytesPerPixel 1 to 4; stride in bytes. Flags bit 0 exchanges the first and
// third colour bytes of 3-byte pixels; bit 1 draws the anti-aliased line
// (3 and 4 bytes per pixel only).
bool DrawLineImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t stride,
                   uint32_t colour, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t flags,
                   OperationStatus& st);

// The anti-aliased line on a view of 1 to 4 channels (1- and 2-channel
// pixels are left as they are); flags are not read. The colour's bytes are
// taken as R, G, B in that order.
bool DrawLineAntialiased(CPXImgBufExtern<unsigned char>& view, uint32_t colour, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2, uint32_t flags, OperationStatus& st);

// Blends the colour into pixel (x, y) at weight w: each of the first three
// samples becomes trunc(c * w + s * (1 - w)), a fourth trunc(s * (1 - w) +
// 255 * w). Pixels outside the view are not touched.
void BlendPixelWeighted(CPXImgBufExtern<unsigned char>& view, int64_t x, int64_t y, uint32_t colour, double weight);

namespace px {

// The part of a Bresenham walk from (x1, y1) to (x2, y2) that lies inside a
// width x height image. The full walk takes `major` steps along its major
// axis (x when |dx| > |dy|, else y) and step k is at minor offset
// floor((2k * minorDelta + majorDelta) / (2 * majorDelta)), the closed form
// of the error-term walk in which an error of exactly 0 steps the minor
// axis. The cut walk starts at the first visible step with the error term
// the full walk has there, so it visits exactly the pixels the full walk
// would draw inside the image.
struct LineWalk {
    int64_t x = 0, y = 0;         // first visible pixel
    int64_t error = 0;            // error term before the next step
    uint64_t steps = 0;           // further visible steps
    int64_t majorDelta = 0, minorDelta = 0;
    int32_t sx = 1, sy = 1;
    bool xMajor = false;
};

// False when no pixel of the line lies inside the image.
bool ClipLineWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t width, uint32_t height, LineWalk* walk);

}  // namespace px
