// Banded work: one helper decides whether an operation runs on the worker
// pool, splits its rows (or columns) into bands, builds the job records and
// runs them. Operation code supplies only the band body.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

#include "core/worker_pool.h"

namespace px {

// Body of one band: the rectangle of output rows (or columns) to produce.
// Returns an error code (0 success).
using BandProc = uint32_t (*)(void* context, const RECT& band);

// Runs proc over the whole width x height output. When UseWorkerThreads(flags)
// holds and the split extent (rows, or columns when splitColumns) is more
// than five times the jobs per operation, the output is split into that many
// bands run as pool jobs; otherwise proc runs once on the calling thread with
// the whole rectangle. Returns the operation's error code.
uint32_t RunBanded(uint32_t flags, uint32_t width, uint32_t height, bool splitColumns, BandProc proc, void* context);

// The same with a callable body(const RECT&) -> uint32_t.
template <typename Body>
uint32_t RunBanded(uint32_t flags, uint32_t width, uint32_t height, Body&& body, bool splitColumns = false) {
    using B = std::remove_reference_t<Body>;
    return RunBanded(
        flags, width, height, splitColumns,
        [](void* ctx, const RECT& band) -> uint32_t { return (*static_cast<B*>(ctx))(band); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// True when an operation over `extent` rows (or columns) would use the pool.
bool WouldUseBands(uint32_t flags, uint32_t extent);

}  // namespace px
