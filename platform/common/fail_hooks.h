// Failure injection of the stand-in (internal): lets a test make the next
// (or the nth) call of a named function fail, so that callers' failure paths
// can be tested. Functions that honour it call ConsumeFailure with their own
// name on entry.
#pragma once

namespace w32 {

// True when a failure is pending for `name` and this call is the one to fail;
// consumes it.
bool ConsumeFailure(const char* name);

}  // namespace w32
