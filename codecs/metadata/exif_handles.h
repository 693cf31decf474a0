// The EXIF reader and writer handles given to callers: every live object
// is listed, so that the exports can test a handle without probing memory.
#pragma once

class CPXEXIFReader;
class CPXEXIFWriter;

namespace px {

bool RegisterExifReader(CPXEXIFReader* reader);
// Unlists the reader; false when it was not listed.
bool UnregisterExifReader(CPXEXIFReader* reader);
bool IsExifReader(const void* pointer);

bool RegisterExifWriter(CPXEXIFWriter* writer);
bool UnregisterExifWriter(CPXEXIFWriter* writer);
bool IsExifWriter(const void* pointer);

}  // namespace px
