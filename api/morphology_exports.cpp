// Morphology exports: 1-bit dilation, erosion and the operations built on
// them, the row intersection, and the gray operations. Each makes a
// CPXImgMorphoUtils, calls one method and records its error word under the
// export's name; the methods raise the operation depth themselves.
#include "api/export_path.h"
#include "filters/morphology/morpho_utils.h"
#include "px6.h"

namespace {

using Morpho = CPXImgMorphoUtils;

// The name is a parameter because __func__ must be evaluated in the export. Used inside this
// helper it would give "RunMorpho" for every operation, and errors could no longer be told apart
// by export.
template <typename Member>
BOOL RunMorpho(const char* name, Member&& member) {
    return px::RunMemberExport<Morpho>(name, px::Depth::Body, std::forward<Member>(member));
}

}  // namespace

// Defines one export that forwards its ten arguments unchanged to the named method, so a method
// used here must take them in this order. __func__ expands inside the generated function and
// therefore gives that export's own name. A change to the parameter list alters all exports made
// from the macro at once.
#define PX6_MORPHO_1BIT_EXPORT(Name, Method)                                                                \
    PX6_EXPORT BOOL PX6_CALL Name(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,   \
                                  DWORD dstStride, const INT* element, INT elemW, INT elemH, DWORD flags) { \
        return RunMorpho(__func__, [&](Morpho& m) {                                                         \
            return m.Method(src, width, height, srcStride, dst, dstStride, element, elemW, elemH, flags);   \
        });                                                                                                 \
    }

// This line, for example, produces px6_MorphoDilation1Bit, which calls Dilate1Bit and records its
// error under "px6_MorphoDilation1Bit".
PX6_MORPHO_1BIT_EXPORT(px6_MorphoDilation1Bit, Dilate1Bit)
PX6_MORPHO_1BIT_EXPORT(px6_MorphoErosion1Bit, Erode1Bit)
PX6_MORPHO_1BIT_EXPORT(px6_MorphoOpen1Bit, Open1Bit)
PX6_MORPHO_1BIT_EXPORT(px6_MorphoClose1Bit, Close1Bit)
PX6_MORPHO_1BIT_EXPORT(px6_MorphoBoundaryExtraction1Bit, ExtractBoundary1Bit)
#undef PX6_MORPHO_1BIT_EXPORT

PX6_EXPORT BOOL PX6_CALL px6_MorphoHitOrMiss1Bit(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, BYTE* dst,
                                                 DWORD dstStride, const INT* hitElement, INT hitW, INT hitH,
                                                 const INT* missElement, INT missW, INT missH, DWORD flags) {
    // Written out by hand because it takes two elements, each with its own width and height, which
    // the macro's single element cannot express.
    return RunMorpho(__func__, [&](Morpho& m) {
        return m.HitOrMiss1Bit(src, width, height, srcStride, dst, dstStride, hitElement, hitW, hitH, missElement,
                               missW, missH, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_MorphoThinning1Bit(const BYTE* src, DWORD width, DWORD height, DWORD stride, BYTE* dst,
                                                const INT* hitElements, INT hitSize, const INT* missElements,
                                                INT missSize, DWORD pairs, DWORD maxPasses, DWORD flags) {
    // There is one stride for both images, so source and destination rows must be spaced alike.
    // Each element set is described by a single size instead of a width and a height.
    return RunMorpho(__func__, [&](Morpho& m) {
        return m.Thinning1Bit(src, width, height, stride, dst, hitElements, hitSize, missElements, missSize, pairs,
                              maxPasses, flags);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_IntersectRow1Bit(const BYTE* rowA, const BYTE* rowB, BYTE* dst, DWORD width) {
    // This is a free function on rows, so no morphology object is made. It writes its error
    // straight into st.error, and there is no separate error word to copy back.
    return px::RunExport<BOOL>(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        return IntersectRow1Bit(st.error, rowA, rowB, dst, width) ? TRUE : FALSE;
    });
}

// The order differs from the 1-bit macro: the element and its single size come before the
// destination. Keep the two apart when adding an export, since the integer arguments convert to
// one another silently.
#define PX6_MORPHO_GRAY_EXPORT(Name, Method)                                                                       \
    PX6_EXPORT BOOL PX6_CALL Name(const BYTE* src, DWORD width, DWORD height, DWORD srcStride, const INT* element, \
                                  INT size, BYTE* dst, DWORD dstStride, DWORD flags) {                             \
        return RunMorpho(__func__, [&](Morpho& m) {                                                                \
            return m.Method(src, width, height, srcStride, element, size, dst, dstStride, flags);                  \
        });                                                                                                        \
    }

// The first argument is the public name that callers link to and under which errors are recorded.
// The names do not all carry the "Morpho" prefix, so they have to be kept exactly as listed.
PX6_MORPHO_GRAY_EXPORT(px6_MorphoDilationGray, DilateGray)
PX6_MORPHO_GRAY_EXPORT(px6_MorphoErosionGray, ErodeGray)
PX6_MORPHO_GRAY_EXPORT(px6_OpenGray, OpenGray)
PX6_MORPHO_GRAY_EXPORT(px6_CloseGray, CloseGray)
PX6_MORPHO_GRAY_EXPORT(px6_MorphoGradientGray, GradientGray)
PX6_MORPHO_GRAY_EXPORT(px6_TophatGray, TopHatGray)
#undef PX6_MORPHO_GRAY_EXPORT
