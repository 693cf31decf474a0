// The calling thread's chain of distortion transforms: the shared Add
// pattern of every px6_Add...Transform export, the box a chain maps a
// rectangle into, and the emptying of the chain.
//
// An Add export is written as
//   return px::RunExport<BOOL>(nullptr, FALSE, [&](OperationStatus& st) -> BOOL {
//       // argument tests that refuse before allocating, if the kind has any
//       return px::AddTransformBody<CPXImgTransform::CKind>(
//                  [&](CPXImgTransform::CKind& t) { return t.Setup(width, height, ...); }, st)
//                  ? TRUE : FALSE;
//   });
// (no name: transform errors are recorded without one, and RunExport
// clears the last error first).
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "core/operation_status.h"
#include "core/thread_state.h"
#include "geometry/transforms/transform_engine.h"
#include "px6/px6_errors.h"

namespace px {

// Allocates a Kind without throwing (PX_ERR_OUTOFMEMORY when that fails),
// runs setup(Kind&) (false: the object is deleted, PX_ERR_BADARG) and
// appends the object to the calling thread's chain.
template <typename Kind, typename Setup>
bool AddTransformBody(Setup&& setup, OperationStatus& st) {
    ThreadState* ts = GetThreadState();
    if (!ts) return SetError(st, PX_ERR_UNSUPPORTED);
    std::unique_ptr<Kind> t(new (std::nothrow) Kind);
    if (!t) return SetError(st, PX_ERR_OUTOFMEMORY);
    if (!setup(*t)) return SetError(st, PX_ERR_BADARG);
    ts->transforms.push_back(t.get());  // a throw here leaves the chain as it was
    t.release();
    return true;
}

// The box that the chain maps the pixels of a width x height rectangle
// into. Every transform maps the previous one's output, whether or not it
// refused the point. Starts at (width, height) - (0, 0), which is what a
// width or height of 0 or less gives. NULL out-parameters: PX_ERR_BADARG.
bool GetTransformDimensions(const TransformChain& chain, int32_t width, int32_t height, double* minX, double* minY,
                            double* maxX, double* maxY, OperationStatus& st);

// Deletes every transform of the calling thread's chain, first to last.
void ClearTransformChain();

}  // namespace px
