/*
 * Mirrors, transposes, rotates, crops or grays a JPEG by rearranging its DCT coefficient blocks,
 * without decoding to pixels. A request becomes a TransformJob, which carries both libjpeg objects
 * and the plan through the steps of TransformJpeg. The header is read first, PlanTransform fixes
 * the output size and crop in iMCUs, and workspace arrays are requested before the coefficients
 * are read. The destination's headers and markers are then written, the blocks are moved into the
 * workspace, and finishing the compressor encodes them. Geometry is expressed on the output axes,
 * so the source's width and height swap roles in transposing transforms.
 */
#include "codecs/jpeg/jpeg_transform.h"

#include <jerror.h>

#include <cstring>
#include <new>

#include "codecs/jpeg/jpeg_exif_fields.h"
#include "codecs/jpeg/jpeg_glue.h"
#include "core/errors.h"
#include "core/progress.h"
#include "px6/px6_errors.h"

namespace px {

namespace {

// These four swap width and height, and with them sampling factors and iMCU sides.
bool IsTransposing(uint32_t t) {
    return t == kJpegXformTranspose || t == kJpegXformTransverse || t == kJpegXformRot90 || t == kJpegXformRot270;
}

// What a transform does on the output axes: transpose first, then mirror
// along output x and/or output y.
struct AxisOps {
    bool transpose;
    bool mirrorX;
    bool mirrorY;
};

// A clockwise quarter turn is a transposition followed by a mirror along x: the top left corner
// stays put, then moves to the top right. Mirroring along y instead gives 270 degrees, and both
// mirrors give the transverse.
AxisOps AxisOpsOf(uint32_t t) {
    switch (t) {
        case kJpegXformFlipH: return {false, true, false};
        case kJpegXformFlipV: return {false, false, true};
        case kJpegXformTranspose: return {true, false, false};
        case kJpegXformTransverse: return {true, true, true};
        case kJpegXformRot90: return {true, true, false};
        case kJpegXformRot180: return {false, true, true};
        case kJpegXformRot270: return {true, false, true};
        default: return {false, false, false};
    }
}

// Coefficient order and signs of one moved block, for the eight
// combinations of transposition and the two mirrors: out[k] = in[from[k]] *
// sign[k]. A horizontal mirror negates odd horizontal frequencies, a
// vertical one odd vertical frequencies (both counted in the output block).
struct BlockPermutation {
    // Source index for each output coefficient, in natural row order.
    uint8_t from[DCTSIZE2];
    int8_t sign[DCTSIZE2];
};

BlockPermutation MakePermutation(bool transpose, bool mirrorX, bool mirrorY) {
    BlockPermutation p{};
    for (int v = 0; v < DCTSIZE; ++v)
        for (int u = 0; u < DCTSIZE; ++u) {
            // v is the vertical and u the horizontal frequency. For v 0 and u 1, k is 1 and a
            // transposition reads index 8; mirrorX alone negates it.
            const int k = v * DCTSIZE + u;
            p.from[k] = static_cast<uint8_t>(transpose ? u * DCTSIZE + v : k);
            // Two negations cancel, so with both mirrors a coefficient with odd u and odd v keeps
            // its sign.
            const bool negate = ((mirrorX && (u & 1)) != 0) != ((mirrorY && (v & 1)) != 0);
            p.sign[k] = negate ? -1 : 1;
        }
    return p;
}

// in and out must be different blocks: a transposition done in place would read coefficients
// already overwritten.
inline void MoveBlock(const JCOEF* in, JCOEF* out, const BlockPermutation& p) {
    for (int k = 0; k < DCTSIZE2; ++k) out[k] = static_cast<JCOEF>(in[p.from[k]] * p.sign[k]);
}

// Everything one transform call works with. Lives outside the guarded
// steps; the steps see it through a pointer.
struct TransformJob {
    jpeg_decompress_struct src;
    jpeg_compress_struct dst;
    JpegErrorManager srcErr;
    JpegErrorManager dstErr;
    CPXIO* source;
    CPXIO* dest;
    JpegTransformRequest req;
    // Work fields of the request.
    int outComponents;
    uint32_t outWidth, outHeight;
    // Crop corner in whole iMCUs along the output axes.
    uint32_t xCropImcu, yCropImcu;
    // Pixel size of one iMCU, already swapped for transposing transforms.
    uint32_t imcuWidth, imcuHeight;
    // When false, the source's coefficient arrays are written out directly and no block is moved.
    bool needWorkspace;
    // Allocated from the source object's image pool, so the arrays last until that object is
    // destroyed.
    jvirt_barray_ptr* workspace;
    jvirt_barray_ptr* srcCoefs;
    // Set when the progress callback stops the job, which keeps a cancellation apart from a
    // libjpeg error.
    bool cancelled;
};

// Runs step with both libjpeg objects' error exits armed; false when either
// raised an error (its message is then in the error list).
template <typename Step>
bool Guarded(TransformJob* job, Step&& step) {
    // A step may call into the source and the destination, and each raises errors through its own
    // manager, hence the nesting. inner starts false so that an exit through the source's manager
    // also counts as failure.
    bool inner = false;
    const bool outer = JpegGuarded(job->srcErr, [job, &step, &inner] { inner = JpegGuarded(job->dstErr, step); });
    return outer && inner;
}

void InvalidCrop() { AddErrorMessage("Invalid crop request", PX_ERR_JPEGLIB, 3); }

// The crop of one axis: extent is the transformed image's size. False for a
// request that does not fit.
bool CropAxis(uint32_t extent, uint32_t size, uint32_t sizeSet, uint32_t offset, uint32_t offsetSet,
              uint32_t* cropSize, uint32_t* cropOffset) {
    // An unset size means the full extent. Size 0 or a size beyond the extent is refused, and a
    // refusal leaves the outputs unwritten.
    const uint32_t s = sizeSet == kJpegCropUnset ? extent : size;
    if (s == 0 || s > extent) return false;
    uint32_t o = 0;
    if (offsetSet == kJpegCropFromFarEdge) {
        // As s is at most extent, the subtraction cannot wrap. Extent 1000, size 300 and offset 50
        // from the far edge give a start of 650.
        if (offset > extent - s) return false;
        o = extent - s - offset;
    } else if (offsetSet == kJpegCropPositive) {
        if (offset >= extent || offset > extent - s) return false;
        o = offset;
    }
    *cropSize = s;
    *cropOffset = o;
    return true;
}

// Cuts a trailing partial iMCU from one output edge when at least one iMCU
// remains and the output reaches that edge of the source.
void TrimEdge(uint32_t* size, uint32_t cropImcu, uint32_t imcu, uint32_t sourceExtent) {
    // A partial iMCU cannot be mirrored to the opposite edge. With extent 1003 and iMCU 16, a
    // full-size output has 62 whole iMCUs and shrinks to 992. A crop of 160 starting at iMCU 10
    // ends at 20, short of 62, and stays as it is.
    const uint32_t whole = *size / imcu;
    if (whole > 0 && cropImcu + whole == sourceExtent / imcu) *size = whole * imcu;
}

// Output size, crop offsets and iMCU size from the header; false with the
// crop message for a bad crop.
bool PlanTransform(TransformJob* job) {
    const jpeg_decompress_struct& s = job->src;
    const uint32_t t = job->req.transform;
    const bool transposed = IsTransposing(t);
    // Graying drops the chroma components of a three-component YCbCr file. Other files keep their
    // count here, and AdjustDestination rejects those that cannot be grayed.
    job->outComponents = (job->req.forceGray && s.num_components == 3 && s.jpeg_color_space == JCS_YCbCr)
                             ? 1
                             : s.num_components;
    if (job->outComponents == 1) {
        // With a single component the sampling factors are forced to 1, so one 8 by 8 block is the
        // whole iMCU.
        job->imcuWidth = DCTSIZE;
        job->imcuHeight = DCTSIZE;
    } else {
        // The sampling factors swap with the axes: a file sampled 2 by 1 has iMCUs of 16 by 8,
        // which become 8 by 16 when transposed.
        job->imcuWidth = static_cast<uint32_t>(transposed ? s.max_v_samp_factor : s.max_h_samp_factor) * DCTSIZE;
        job->imcuHeight = static_cast<uint32_t>(transposed ? s.max_h_samp_factor : s.max_v_samp_factor) * DCTSIZE;
    }
    const uint32_t srcW = s.image_width, srcH = s.image_height;
    const uint32_t extentX = transposed ? srcH : srcW;
    const uint32_t extentY = transposed ? srcW : srcH;
    uint32_t w = extentX, h = extentY, x = 0, y = 0;
    if (job->req.crop) {
        const JpegTransformRequest& r = job->req;
        if (!CropAxis(extentX, r.cropWidth, r.cropWidthSet, r.cropX, r.cropXSet, &w, &x) ||
            !CropAxis(extentY, r.cropHeight, r.cropHeightSet, r.cropY, r.cropYSet, &h, &y)) {
            InvalidCrop();
            return false;
        }
        // The corner moves to an iMCU boundary; the output grows by as much.
        w += x % job->imcuWidth;
        // For x 20, width 100 and iMCU 16, the width grows by 4 to 104 and the crop starts at iMCU
        // 1, pixel 16, so the requested area is still covered.
        h += y % job->imcuHeight;
    }
    job->xCropImcu = x / job->imcuWidth;
    job->yCropImcu = y / job->imcuHeight;
    if (job->req.trim) {
        const uint32_t iw = job->imcuWidth, ih = job->imcuHeight;
        // Just the output edges that a mirror affects are trimmed. In the transposing cases output
        // x runs along the source height and output y along its width, hence the swapped extents.
        switch (t) {
            case kJpegXformFlipH: TrimEdge(&w, job->xCropImcu, iw, srcW); break;
            case kJpegXformFlipV: TrimEdge(&h, job->yCropImcu, ih, srcH); break;
            case kJpegXformTransverse:
                TrimEdge(&w, job->xCropImcu, iw, srcH);
                TrimEdge(&h, job->yCropImcu, ih, srcW);
                break;
            case kJpegXformRot90: TrimEdge(&w, job->xCropImcu, iw, srcH); break;
            case kJpegXformRot180:
                TrimEdge(&w, job->xCropImcu, iw, srcW);
                TrimEdge(&h, job->yCropImcu, ih, srcH);
                break;
            case kJpegXformRot270: TrimEdge(&h, job->yCropImcu, ih, srcW); break;
            default: break;
        }
    }
    job->outWidth = w;
    job->outHeight = h;
    // A crop that starts in the first iMCU without a transform needs smaller dimensions and no
    // moved blocks.
    job->needWorkspace = !(t == kJpegXformNone && job->xCropImcu == 0 && job->yCropImcu == 0);
    return true;
}

// Sampling factors of output component ci.
void OutputSampling(const TransformJob* job, int ci, int* h, int* v) {
    if (job->outComponents == 1) {
        *h = 1;
        *v = 1;
        return;
    }
    // A transposed component has its horizontal and vertical factors exchanged, matching what
    // AdjustDestination sets in the destination.
    const jpeg_component_info& c = job->src.comp_info[ci];
    const bool transposed = IsTransposing(job->req.transform);
    *h = transposed ? c.v_samp_factor : c.h_samp_factor;
    *v = transposed ? c.h_samp_factor : c.v_samp_factor;
}

// Workspace arrays, padded to whole iMCUs (before jpeg_read_coefficients,
// which realizes every requested array).
void RequestWorkspace(TransformJob* job) {
    if (!job->needWorkspace) return;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&job->src);
    job->workspace = static_cast<jvirt_barray_ptr*>(
        (*common->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(jvirt_barray_ptr) * job->outComponents));
    // Rounded up to whole iMCUs: 100 pixels at 16 take 7, which is 14 blocks across for a
    // component with factor 2.
    const JDIMENSION imcusAcross = (job->outWidth + job->imcuWidth - 1) / job->imcuWidth;
    const JDIMENSION imcusDown = (job->outHeight + job->imcuHeight - 1) / job->imcuHeight;
    for (int ci = 0; ci < job->outComponents; ++ci) {
        int h = 1, v = 1;
        OutputSampling(job, ci, &h, &v);
        // The last argument is the number of rows that may be accessed at once. It must cover the
        // v rows TransformComponent asks for in one call.
        job->workspace[ci] = (*common->mem->request_virt_barray)(common, JPOOL_IMAGE, FALSE, imcusAcross * h,
                                                                 imcusDown * v, static_cast<JDIMENSION>(v));
    }
}

// Transposing a block moves its coefficients, so their quantization steps must move with them.
// Starting c at r + 1 swaps each pair once; a full loop would swap it back.
void TransposeQuantTable(JQUANT_TBL* t) {
    for (int r = 0; r < DCTSIZE; ++r)
        for (int c = r + 1; c < DCTSIZE; ++c) {
            const UINT16 a = t->quantval[r * DCTSIZE + c];
            t->quantval[r * DCTSIZE + c] = t->quantval[c * DCTSIZE + r];
            t->quantval[c * DCTSIZE + r] = a;
        }
}

bool IsExifSegment(const jpeg_saved_marker_ptr m) {
    // The length is tested before the six identifier bytes are compared, which keeps the
    // comparison inside the payload.
    return m && m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0;
}

// The destination's parameters after jpeg_copy_critical_parameters.
void AdjustDestination(TransformJob* job) {
    jpeg_compress_struct* d = &job->dst;
    const jpeg_decompress_struct& s = job->src;
    if (job->req.forceGray) {
        const bool grayable = (s.jpeg_color_space == JCS_YCbCr && s.num_components == 3) ||
                              (s.jpeg_color_space == JCS_GRAYSCALE && s.num_components == 1);
        // Luma must have the largest sampling factors, because it alone has to supply the full
        // image size. ERREXIT does not return: it leaves through the destination's error manager.
        if (!grayable || s.comp_info[0].h_samp_factor != s.max_h_samp_factor ||
            s.comp_info[0].v_samp_factor != s.max_v_samp_factor)
            ERREXIT(d, JERR_CONVERSION_NOTIMPL);
        // jpeg_set_colorspace resets the component's table number, so the number copied from the
        // source is saved and put back. Otherwise luma could be tied to a different table.
        const int table = d->comp_info[0].quant_tbl_no;
        jpeg_set_colorspace(d, JCS_GRAYSCALE);
        d->comp_info[0].quant_tbl_no = table;
    }
    if (d->num_components == 1) {
        // Matches the 8 by 8 iMCU that PlanTransform assumes for one component.
        d->comp_info[0].h_samp_factor = 1;
        d->comp_info[0].v_samp_factor = 1;
    }
    // Replaces the source's size, which jpeg_copy_critical_parameters has just copied.
    d->image_width = job->outWidth;
    d->image_height = job->outHeight;
    if (IsTransposing(job->req.transform)) {
        for (int ci = 0; ci < d->num_components; ++ci) {
            jpeg_component_info& c = d->comp_info[ci];
            const int h = c.h_samp_factor;
            c.h_samp_factor = c.v_samp_factor;
            c.v_samp_factor = h;
        }
        // The loop goes over table slots and not components, since components may share a table
        // and a second transposition would undo the first. The destination has its own copies of
        // the tables.
        for (int i = 0; i < NUM_QUANT_TBLS; ++i)
            if (d->quant_tbl_ptrs[i]) TransposeQuantTable(d->quant_tbl_ptrs[i]);
    }
    // The scan script depends on the number of components and the colour space, so it is built
    // after the change to gray.
    if (job->req.progressive) jpeg_simple_progression(d);
    jpeg_saved_marker_ptr first = s.marker_list;
    // Exif data is expected right after the start of the stream, so libjpeg's own JFIF header is
    // turned off when the first saved marker is Exif.
    if (IsExifSegment(first)) {
        d->write_JFIF_header = FALSE;
        // The saved payload itself is passed on, which has to happen before CopySavedMarkers
        // writes it out.
        if (job->outWidth != s.image_width || job->outHeight != s.image_height)
            UpdateExifPixelDimensions(first->data, first->data_length, job->outWidth, job->outHeight);
    }
}

// Must run after jpeg_write_coefficients has started the stream and before its data is written.
void CopySavedMarkers(TransformJob* job) {
    jpeg_compress_struct* d = &job->dst;
    for (jpeg_saved_marker_ptr m = job->src.marker_list; m; m = m->next) {
        // libjpeg has already written a JFIF segment of its own in this case, and copying the
        // saved one would duplicate it. The Adobe test below works the same way.
        if (d->write_JFIF_header && m->marker == JPEG_APP0 && m->data_length >= 5 &&
            std::memcmp(m->data, "JFIF\0", 5) == 0)
            continue;
        if (d->write_Adobe_marker && m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
            std::memcmp(m->data, "Adobe", 5) == 0)
            continue;
        jpeg_write_marker(d, m->marker, m->data, m->data_length);
    }
}

// Fills output component ci from the source blocks. Returns false when the
// progress callback cancelled.
bool TransformComponent(TransformJob* job, int ci, int components) {
    j_common_ptr srcCommon = reinterpret_cast<j_common_ptr>(&job->src);
    j_common_ptr dstCommon = reinterpret_cast<j_common_ptr>(&job->dst);
    const jpeg_component_info& dc = job->dst.comp_info[ci];
    const jpeg_component_info& sc = job->src.comp_info[ci];
    const AxisOps ops = AxisOpsOf(job->req.transform);
    int hs = 1, vs = 1;
    OutputSampling(job, ci, &hs, &vs);
    // Blocks to produce for this component, with the crop already applied.
    const uint32_t dW = dc.width_in_blocks, dH = dc.height_in_blocks;
    // Blocks the source arrays hold (padded to the component's sampling).
    const uint32_t sW = (sc.width_in_blocks + sc.h_samp_factor - 1) / sc.h_samp_factor * sc.h_samp_factor;
    // Rounds up to a multiple of the sampling factor: 13 blocks with factor 2 make 14.
    const uint32_t sH = (sc.height_in_blocks + sc.v_samp_factor - 1) / sc.v_samp_factor * sc.v_samp_factor;
    // Mirrorable blocks along the output axes: the whole iMCUs of the
    // source extent that lies along each.
    const uint32_t extentX = ops.transpose ? job->src.image_height : job->src.image_width;
    const uint32_t extentY = ops.transpose ? job->src.image_width : job->src.image_height;
    // Integer division drops a partial iMCU at the far edge. For extent 1003, iMCU 16 and factor 2
    // this gives 62 * 2 = 124 blocks.
    const uint32_t mirrorW = extentX / job->imcuWidth * static_cast<uint32_t>(hs);
    const uint32_t mirrorH = extentY / job->imcuHeight * static_cast<uint32_t>(vs);
    const uint32_t xo = job->xCropImcu * static_cast<uint32_t>(hs);
    const uint32_t yo = job->yCropImcu * static_cast<uint32_t>(vs);
    // Bit 0 of the index stands for the x mirror and bit 1 for the y mirror. All four are needed
    // because blocks in a partial edge iMCU are not mirrored on that axis, even within a mirroring
    // transform.
    BlockPermutation perms[4];
    for (int i = 0; i < 4; ++i) perms[i] = MakePermutation(ops.transpose, (i & 1) != 0, (i & 2) != 0);
    jvirt_barray_ptr srcArray = job->srcCoefs[ci];
    jvirt_barray_ptr dstArray = job->workspace[ci];

    // Works through one iMCU row of this component at a time, the unit for which the workspace was
    // requested.
    for (uint32_t dy0 = 0; dy0 < dH; dy0 += static_cast<uint32_t>(vs)) {
        JBLOCKARRAY rows = (*dstCommon->mem->access_virt_barray)(dstCommon, dstArray, dy0,
                                                                  static_cast<JDIMENSION>(vs), TRUE);
        // The last group can reach past dH, and the second test stops there.
        for (uint32_t r = 0; r < static_cast<uint32_t>(vs) && dy0 + r < dH; ++r) {
            // The crop offset is added before mirroring, so the mirror acts on positions in the
            // full image and not in the cropped one.
            const uint32_t ty0 = dy0 + r + yo;
            const bool flipY = ops.mirrorY && ty0 < mirrorH;
            // With mirrorH 124, row 0 comes from 123 and row 123 from 0, while row 124 lies in the
            // partial edge and stays put. The test on ty0 also keeps the subtraction from
            // wrapping.
            const uint32_t ty = flipY ? mirrorH - 1 - ty0 : ty0;
            JBLOCKROW out = rows[r];
            JBLOCKROW srcRow = nullptr;
            // Without a transposition the whole output row comes from one source row, so that row
            // is fetched once.
            if (!ops.transpose && ty < sH)
                srcRow = (*srcCommon->mem->access_virt_barray)(srcCommon, srcArray, ty, 1, FALSE)[0];
            for (uint32_t dx = 0; dx < dW; ++dx) {
                const uint32_t tx0 = dx + xo;
                const bool flipX = ops.mirrorX && tx0 < mirrorW;
                const uint32_t tx = flipX ? mirrorW - 1 - tx0 : tx0;
                // Output x follows source y in a transposition. Each dx then needs another source
                // row, which is why the row is fetched inside the loop below.
                const uint32_t sx = ops.transpose ? ty : tx;
                const uint32_t sy = ops.transpose ? tx : ty;
                const JCOEF* in = nullptr;
                if (sx < sW && sy < sH) {
                    if (ops.transpose)
                        in = (*srcCommon->mem->access_virt_barray)(srcCommon, srcArray, sy, 1, FALSE)[0][sx];
                    else
                        in = srcRow[sx];
                }
                if (in) MoveBlock(in, out[dx], perms[(flipX ? 1 : 0) | (flipY ? 2 : 0)]);
                else std::memset(out[dx], 0, sizeof(JBLOCK));
            }
        }
        // Progress counts block rows as if the components were all as tall as this one: component
        // 1 with dH 100 at row 20 reports 120 of 300 for three components.
        const uint32_t done = static_cast<uint32_t>(ci) * dH + dy0;
        if (ReportProgress(done, static_cast<uint32_t>(components) * dH) != 0) return false;
    }
    return true;
}

void ExecuteTransform(TransformJob* job) {
    if (!job->needWorkspace) return;
    const int components = job->dst.num_components;
    for (int ci = 0; ci < components; ++ci) {
        // A cancellation skips the remaining components as well, leaving their workspace unfilled.
        if (!TransformComponent(job, ci, components)) {
            job->cancelled = true;
            return;
        }
    }
}

}  // namespace

// Codes outside 1 to 7 mean no transform, which is what a pure crop uses when its code lies there.
uint32_t JpegTransformOfExportCode(uint32_t code) {
    switch (code) {
        case 1: return kJpegXformFlipH;
        case 2: return kJpegXformFlipV;
        case 3: return kJpegXformTransverse;
        case 4: return kJpegXformTranspose;
        case 5: return kJpegXformRot90;
        case 6: return kJpegXformRot180;
        case 7: return kJpegXformRot270;
        default: return kJpegXformNone;
    }
}

JpegTransformRequest MakeJpegTransformRequest(uint32_t flags, bool crop, int32_t x, int32_t y, uint32_t width,
                                              uint32_t height) {
    JpegTransformRequest r;
    // The low byte holds the export code and the option flags are tested on the full value.
    // Trimming is on unless its flag turns it off.
    const uint32_t code = flags & 0xFF;
    r.transform = JpegTransformOfExportCode(code);
    r.trim = (flags & kJpegXformNoTrim) ? 0 : 1;
    r.forceGray = (flags & kJpegXformGray) ? 1 : 0;
    r.progressive = (flags & kJpegXformProgressive) ? 1 : 0;
    // The crop arguments are ignored unless both the parameter and the export code ask for a crop.
    if (crop && code == kJpegExportCrop) {
        r.crop = 1;
        r.cropWidth = width;
        r.cropWidthSet = kJpegCropPositive;
        r.cropHeight = height;
        r.cropHeightSet = kJpegCropPositive;
        // A negative coordinate is a distance from the far edge: -50 becomes 50 with
        // kJpegCropFromFarEdge. Subtracting in unsigned arithmetic also handles the lowest
        // int32_t, whose magnitude a signed negation could not hold.
        r.cropX = x >= 0 ? static_cast<uint32_t>(x) : 0u - static_cast<uint32_t>(x);
        r.cropXSet = x >= 0 ? kJpegCropPositive : kJpegCropFromFarEdge;
        r.cropY = y >= 0 ? static_cast<uint32_t>(y) : 0u - static_cast<uint32_t>(y);
        r.cropYSet = y >= 0 ? kJpegCropPositive : kJpegCropFromFarEdge;
    }
    return r;
}

bool GetJpegMcuSize(CPXIO* source, uint32_t* imageWidth, uint32_t* imageHeight, uint32_t* mcuWidth,
                    uint32_t* mcuHeight, OperationStatus& st) {
    JpegHeaderProbe probe;
    const bool ok = probe.Read(source);
    const jpeg_decompress_struct& cinfo = probe.cinfo;
    // The four outputs are written on success alone; on failure they keep the caller's values.
    if (ok) {
        *imageWidth = cinfo.image_width;
        *imageHeight = cinfo.image_height;
        *mcuWidth = static_cast<uint32_t>(cinfo.max_h_samp_factor) * DCTSIZE;
        *mcuHeight = static_cast<uint32_t>(cinfo.max_v_samp_factor) * DCTSIZE;
    } else {
        st.error = PX_ERR_JPEGLIB;
    }
    return ok;
}

bool IsPerfectJpegTransform(uint32_t exportCode, uint32_t w, uint32_t h, uint32_t mw, uint32_t mh) {
    // Sizes are those of the source. An extent below one MCU does not count as a loss, in line
    // with TrimEdge, which never cuts the last iMCU away. A zero MCU size skips the modulo.
    const bool loseX = mw && w > mw && w % mw != 0;
    const bool loseY = mh && h > mh && h % mh != 0;
    switch (JpegTransformOfExportCode(exportCode)) {
        case kJpegXformFlipH:
        // A 270 degree turn mirrors along output y, which runs along the source width, so the
        // width decides. At 1003 by 800 with 16 by 16 MCUs this case and the horizontal flip are
        // not perfect, while the vertical flip and the 90 degree turn are.
        case kJpegXformRot270: return !loseX;
        case kJpegXformFlipV:
        case kJpegXformRot90: return !loseY;
        case kJpegXformTransverse:
        case kJpegXformRot180: return !loseX && !loseY;
        default: return true;
    }
}

bool TransformJpeg(CPXIO* source, CPXIO* dest, const JpegTransformRequest& request, OperationStatus& st) {
    // The parentheses zero the job, so the arrays start null, cancelled starts false, and the
    // destroy calls at the end also work for objects that were never created.
    TransformJob* job = new (std::nothrow) TransformJob();
    if (!job) {
        st.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    job->source = source;
    job->dest = dest;
    job->req = request;
    // Both error managers are in place before the first guarded step, which creates the objects
    // and can already fail.
    job->src.err = InitJpegErrorManager(job->srcErr);
    job->dst.err = InitJpegErrorManager(job->dstErr);

    bool ok = Guarded(job, [job] {
        jpeg_create_decompress(&job->src);
        jpeg_create_compress(&job->dst);
        JpegSetSource(&job->src, job->source, false);
        // Markers must be requested before the header is read, or libjpeg skips them. The limit
        // 0xFFFF exceeds the largest payload, 65533, so none is cut short.
        jpeg_save_markers(&job->src, JPEG_COM, 0xFFFF);
        for (int i = 0; i < 16; ++i) jpeg_save_markers(&job->src, JPEG_APP0 + i, 0xFFFF);
        jpeg_read_header(&job->src, TRUE);
    });
    // Planning needs the header fields and nothing else, so it runs between the guarded steps and
    // reports a bad crop by its return value.
    ok = ok && PlanTransform(job);
    ok = ok && Guarded(job, [job] {
        RequestWorkspace(job);
        job->srcCoefs = jpeg_read_coefficients(&job->src);
        jpeg_copy_critical_parameters(&job->src, &job->dst);
        // Comes after the copied parameters, which it modifies, and before
        // jpeg_write_coefficients, which starts the stream with them.
        AdjustDestination(job);
        JpegSetDestination(&job->dst, job->dest);
        // This registers the arrays without encoding them. libjpeg reads them in
        // jpeg_finish_compress, so the workspace may still be empty here and is filled by
        // ExecuteTransform afterwards.
        jpeg_write_coefficients(&job->dst, job->needWorkspace ? job->workspace : job->srcCoefs);
        CopySavedMarkers(job);
    });
    ok = ok && Guarded(job, [job] { ExecuteTransform(job); });
    // A cancelled transform still completes the destination's stream.
    ok = ok && Guarded(job, [job] { jpeg_finish_compress(&job->dst); });

    // A cancellation is reported ahead of a libjpeg error that may follow while the stream is
    // being finished.
    if (job->cancelled) st.error = PX_ERR_CANCELLED;
    else if (!ok) st.error = PX_ERR_JPEGLIB;
    const bool result = ok && !job->cancelled;
    // The destination refers to coefficient arrays that belong to the source, so it is destroyed
    // first. Both calls run on the failure paths too, as no step returns early once the job
    // exists.
    jpeg_destroy_compress(&job->dst);
    jpeg_destroy_decompress(&job->src);
    delete job;
    return result;
}

}  // namespace px
