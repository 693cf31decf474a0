// Fuzz harness of the lossless transforms and the whole-image reader's
// orientation step: the probes, a transposing and a cropping transform
// into a counting sink, the whole-image read with the EXIF orientation, and
// the EXIF size update straight over the input.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/jpeg/jpeg_exif_fields.h"
#include "codecs/jpeg/jpeg_transform.h"
#include "codecs/jpeg/jpeg_whole_reader.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace {

// Larger images are only probed: transforming them costs the fuzzer its
// time and memory and reaches no new code.
constexpr uint64_t kMaxPixels = 1u << 20;

void TransformOnce(CPXIO_Memory& source, const px::JpegTransformRequest& request) {
    source.Rewind();
    CPXIO_Null dest;
    dest.OpenDest(0);
    OperationStatus st;
    px::TransformJpeg(&source, &dest, request, st);
    dest.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    std::vector<uint8_t> copy(data, data + size);
    px::UpdateExifPixelDimensions(copy.data(), static_cast<uint32_t>(size), 17, 23);

    CPXIO_Memory source;
    if (!source.OpenSource(data, static_cast<uint32_t>(size))) return 0;
    OperationStatus st;
    uint32_t w = 0, h = 0, mw = 0, mh = 0;
    if (px::GetJpegMcuSize(&source, &w, &h, &mw, &mh, st) && static_cast<uint64_t>(w) * h <= kMaxPixels) {
        px::IsPerfectJpegTransform(data[0] & 7, w, h, mw, mh);
        TransformOnce(source, px::MakeJpegTransformRequest(5 | 0x100, false, 0, 0, 0, 0));
        TransformOnce(source, px::MakeJpegTransformRequest(8 | 0x400, true, -3, 5, w / 2 + 1, h / 2 + 1));
        TransformOnce(source, px::MakeJpegTransformRequest(3 | 0x200, false, 0, 0, 0, 0));
        source.Rewind();
        uint32_t rw = 0, rh = 0;
        OperationStatus rs;
        if (HGLOBAL block = px::ReadJpegImage(&source, &rw, &rh, 24, 0x40 | 0x2, rs)) GlobalFree(block);
    }
    source.Close();
    CPXThreadStateManager::Instance().ReleaseCurrent();
    return 0;
}
