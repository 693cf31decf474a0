// Fuzz harness of the JPEG marker-stream copier: the copier's own byte
// parser over arbitrary input, in keep mode (several flag sets, with new
// comments, markers and an ICC profile to insert) and in replace mode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/jpeg/jpeg_marker_copier.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"

namespace {

void CopyOnce(const uint8_t* data, size_t size, uint32_t flags, ThreadState& ts) {
    CPXIO_Memory source;
    if (!source.OpenSource(data, static_cast<uint32_t>(size))) return;
    CPXIO_Null dest;
    dest.OpenDest(0);
    OperationStatus st;
    px::CopyJpegWithNewMarkers(&source, &dest, flags, ts, st);
    dest.Close();
    source.Close();
}

void AddMarker(ThreadState& ts, uint32_t code, const char* text) {
    CFileDataTag* t = new CFileDataTag();
    t->id = code;
    const size_t n = std::char_traits<char>::length(text);
    t->data.Resize(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) t->data[i] = static_cast<unsigned char>(text[i]);
    ts.jpeg.outputMarkers.Add(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    ThreadState* ts = GetThreadState();
    if (!ts) return 0;
    {
        AddMarker(*ts, 0xE1, "Exif\0\0fuzz");
        AddMarker(*ts, 0xE5, "second");
        CFileDataTag* c = new CFileDataTag();
        c->text = "fuzz comment";
        ts->jpeg.outputComments.Add(c);
        ts->outputIccProfile.Resize(300);
    }
    const uint32_t selector = data[0];
    CopyOnce(data, size, 0, *ts);
    CopyOnce(data, size, 0x2 | 0x1 | 0x80 | 0x400, *ts);
    CopyOnce(data, size, 0x4 | 0x2 | 0x8 | 0x10 | 0x20, *ts);
    CopyOnce(data, size, 0x40 | (selector & 0x3F), *ts);
    CPXThreadStateManager::Instance().ReleaseCurrent();
    return 0;
}
