// Copy of a PSD with its image-resource section replaced by the thread's
// output resource block; everything else is copied unchanged.
#include <cstring>

#include "core/io/cpxio.h"
#include "formats/checked_reader.h"
#include "formats/psd/psd_header.h"
#include "formats/psd/psd_reader.h"
#include "formats/psd/psd_writer.h"
#include "px6/px6_errors.h"

namespace px {

bool ReplacePsdResources(CPXIO& source, CPXIO& destination, OperationStatus& st) {
    PsdOperationScope scope;
    uint8_t head[kPsdHeaderSize];
    if (!source.ReadExact(head, kPsdHeaderSize)) return SetError(st, PX_ERR_READ);
    if (std::memcmp(head, "8BPS", 4) != 0 || LoadU16BE(head + 4) != 1) return SetError(st, PX_ERR_PSDMODE);
    if (!destination.WriteBytes(head, kPsdHeaderSize)) return SetError(st, PX_ERR_WRITE);

    CheckedReader in(source);
    uint32_t modeData = 0;
    if (!in.ReadU32BE(&modeData)) return SetError(st, PX_ERR_READ);
    if (!WritePsdU32(destination, modeData)) return SetError(st, PX_ERR_WRITE);
    if (modeData && !SetError(st, destination.CopyFrom(source, modeData))) return false;

    uint32_t resources = 0;
    if (!in.ReadU32BE(&resources)) return SetError(st, PX_ERR_READ);
    if (!SkipPsdBytes(source, resources)) return SetError(st, PX_ERR_READ);
    uint32_t error = 0;
    if (!WritePsdResourceSection(destination, &error)) return SetError(st, error);

    // Layer and mask information and the image data, to the end.
    uint32_t pos = 0, size = 0;
    if (!source.GetPos(&pos) || !source.GetSize(&size) || pos > size) return SetError(st, PX_ERR_READ);
    if (size > pos && !SetError(st, destination.CopyFrom(source, size - pos))) return false;
    return true;
}

}  // namespace px
