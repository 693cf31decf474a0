// The registry of data sources and destinations handed to callers: every
// object a px6_Open* export returns is listed until px6_Close* deletes it.
// Handle validation asks the registry instead of probing memory, so any
// pointer can be tested without risk.
#pragma once

class CPXIO;
struct OperationStatus;

namespace px {

// Lists an opened object; false when it could not be listed.
bool RegisterIO(CPXIO* io);
// Unlists an object; false when it was not listed.
bool UnregisterIO(CPXIO* io);
// TRUE when the pointer is a listed object whose kind is 1 to 6 and whose
// IsValid holds. Asked under the registry's lock, so a concurrent close
// cannot delete the object meanwhile.
bool IsRegisteredValidIO(const void* pointer);

// The check of a source or destination argument of an export: NULL is
// PX_ERR_BADARG, one that is not open is PX_ERR_INVALIDIO (set in st); true
// when it may be used.
bool CheckIOArgument(const void* io, OperationStatus& st);

}  // namespace px
