// Per-thread state of the library, the process-wide manager of all states,
// and the operation depth with its progress rule.
#pragma once

#include <windows.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/errors.h"
#include "core/operation_status.h"
#include "px6/px6_base.h"

// Records of later subsystems that the thread state keeps and frees through
// their own files (formats/frame_records.h, geometry/transform_base.h).
struct IconFrameRecord;
struct GifFrameList;
class CPXImgTransformXFormer;  // CPXImgTransform::CXFormer

constexpr const char* kLibraryVersionText = "PX 6.0.1.10";

struct FileReadAllocCallbacks {
    FileReadAllocProc alloc = nullptr;
    FileReadReallocProc realloc = nullptr;
    FileReadFreeProc free = nullptr;
    UINT_PTR user = 0;
};

// One PNG text chunk.
struct PngTextRecord {
    std::string text;
    std::string key;
    uint32_t compressed = 0;  // 0 tEXt, non-zero zTXt
};

// Layout of libpng's png_color_16.
struct PngColor16 {
    uint8_t index = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint16_t gray = 0;
};

struct PngThreadSettings {
    double screenGamma = 2.9;
    PngColor16 background;       // background colour to apply
    PngColor16 lastBackground;   // background found in the last file read
    uint8_t transparentSet = 0;
    PngColor16 transparent;
    std::vector<PngTextRecord> inputTexts;
    std::vector<PngTextRecord> outputTexts;
    // Compression options, each read only under its mask bit (0x01 filters,
    // 0x02 level, 0x04 memory level, 0x08 strategy, 0x10 window bits).
    uint32_t compressionLevel = 0;
    uint32_t compressionMemLevel = 0;
    uint32_t compressionStrategy = 0;
    uint32_t compressionWindowBits = 0;
    uint32_t compressionFilters = 0;
    uint32_t compressionMask = 0;
};

struct JpegThreadSettings {
    void* progressiveCallback = nullptr;
    UINT_PTR progressiveUser = 0;
    uint32_t dctMethod = 0;
    uint32_t smoothing = 0;             // capped at 100
    uint32_t downsampleSecond[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t downsampleFirst[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t factorsSet = 0;
    uint32_t factorCount = 10;
    uint32_t scaleNumerator = 1;
    uint32_t scaleDenominator = 1;
    PXPtrVector<CFileDataTag> inputComments;
    PXPtrVector<CFileDataTag> outputComments;
    PXPtrVector<CFileDataTag> inputMarkers;
    PXPtrVector<CFileDataTag> outputMarkers;
};

struct TiffWriteSettings {
    std::string software;
    PXArray<unsigned char> binaryTags[4];
    int32_t stripSize = -1;
    uint8_t softwareSet = 0;
    uint32_t jpegQuality = 75;
    uint32_t orientation = 1;
    int32_t alphaMode = -1;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
};

// The 128-byte information block of the ZEV codec: the thread state only
// reserves it; the codec fills a block before it reads it.
struct ZevInfoBlock {
    unsigned char bytes[128] = {};
};

struct ZevThreadSettings {
    ZevInfoBlock input;
    ZevInfoBlock output;
    std::string inputText1;
    std::string inputText2;
    std::string outputText1 = kLibraryVersionText;  // preset: the library's version text
    std::string outputText2;
    PXPtrVector<CFileDataTag> inputTags;
    PXPtrVector<CFileDataTag> outputTags;
};

struct ThreadState {
    ThreadState();
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;
    ~ThreadState();

    ProgressCallback progressCallback = nullptr;
    uint32_t operationDepth = 0;
    UINT_PTR progressUser = 0;
    ErrorCallback errorCallback = nullptr;
    UINT_PTR errorUser = 0;
    FileReadAllocCallbacks allocCallbacks;
    PngThreadSettings png;
    JpegThreadSettings jpeg;
    TiffWriteSettings tiffWrite;
    ZevThreadSettings zev;
    PXPtrVector<CFileDataTag> qorInputTags;
    PXArray<unsigned char> psdOutputResources;
    std::vector<IconFrameRecord> iconFramesRead;
    std::vector<IconFrameRecord> iconFramesToWrite;
    std::unique_ptr<GifFrameList> gif;  // always present in a live state
    uint32_t bitmapCreationMethod = 0;  // 0 CreateDIBitmap, 1 DIB sections
    double textTransparency = 1.0;
    uint32_t metafileInfo[3] = {0, 100, 100};
    PXArray<unsigned char> outputIccProfile;
    std::vector<CPXImgTransformXFormer*> transforms;  // owned, deleted in list order
    uint32_t lastError = 0;
    std::list<ErrorMessage> errorList;
};

// The process-wide manager of thread states: a TLS slot, the list of every
// live state and the lock that guards the list.
class CPXThreadStateManager {
public:
    CPXThreadStateManager();
    ~CPXThreadStateManager();
    CPXThreadStateManager(const CPXThreadStateManager&) = delete;
    CPXThreadStateManager& operator=(const CPXThreadStateManager&) = delete;

    ThreadState* Get();  // creates on first call
    bool HasState() const;
    void ReleaseCurrent();
    size_t LiveCount();  // number of listed states (for tests)

    static CPXThreadStateManager& Instance();

private:
    DWORD tlsIndex_;
    std::list<ThreadState*> states_;
    CRITICAL_SECTION lock_;
};

// The calling thread's state, created on its first call; NULL when none can be made.
ThreadState* GetThreadState();

bool HasProgressCallback();
void SetProgressCallback(ProgressCallback callback, UINT_PTR user);

void BeginOperation(OperationStatus& status);
void LeaveOperation();

// Member of operation objects: its constructor raises the depth; the owner
// lowers it with LeaveOperation (or lets the destructor do it).
class OperationScope {
public:
    OperationScope();
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
    void Leave();

private:
    bool active_;
};

// The library's entry point for process and thread notifications (C linkage:
// the Windows loader calls it by that name in px6.dll).
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
