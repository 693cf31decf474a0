// Finds the APP1 segments of a JPEG header. A small scan of its own, kept
// narrow so the EXIF reader can take the segments from the JPEG marker
// reader instead once that is available.
#pragma once

#include <cstdint>
#include <vector>

class CPXIO;

namespace px {

// Every APP1 segment from the start of the source to the start of scan, in
// file order, each whole (FF E1, the two length bytes, the payload).
// 0, or 3 when the source cannot be read or the header ends early, 2 when it
// does not start with a JPEG start-of-image marker.
uint32_t ReadJpegApp1Segments(CPXIO& source, std::vector<std::vector<uint8_t>>& segments);

// Type codes of the small file-type check the EXIF reader needs.
enum : uint32_t { kExifSourceUnknown = 0, kExifSourceJpeg = 3, kExifSourceTiff = 6, kExifSourceOther = 1 };
// Guesses from the first bytes: JPEG, TIFF, another known image type, or
// unknown; *error is 3 when the source cannot be read.
uint32_t GuessExifSourceType(CPXIO& source, uint32_t* error);

}  // namespace px
