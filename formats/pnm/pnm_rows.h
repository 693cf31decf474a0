// The row converters between netpbm's rows and the caller's pixel rows.
// Init allocates everything a row needs; ReadRow and WriteRow call netpbm
// and own nothing with a destructor, since netpbm's error path may jump out
// of them (see pnm_stream.h).
#pragma once

#include <netpbm/pnm.h>

#include <cstdint>
#include <vector>

#include "formats/pnm/pnm_stream.h"

namespace px {

class CPXPNMReader {
public:
    // False when the row buffers cannot be made.
    virtual bool Init(PnmStream& stream, FILE* file, uint32_t width, uint32_t depth, int format, uint32_t maxValue,
                      bool swap, bool sixteenBit, bool keepValues);
    virtual ~CPXPNMReader() = default;
    virtual void ReadRow(uint8_t* dest) = 0;

protected:
    PnmStream* stream = nullptr;
    FILE* file = nullptr;
    uint32_t width = 0;
    uint32_t depth = 0;
    int format = 0;
    uint32_t maxValue = 0;
    bool swap = false;
    bool sixteenBit = false;
    bool keepValues = false;
    // Sample value -> output sample (rescaled unless keepValues).
    std::vector<uint16_t> scale;
};

// PBM rows to packed 1-bit rows, bit 1 for a PBM 1 (black).
class CPXPNMPlusReaderMono : public CPXPNMReader {
public:
    void ReadRow(uint8_t* dest) override;
};

// PGM rows to 8-bit or 16-bit gray samples.
class CPXPNMPlusReaderGray : public CPXPNMReader {
public:
    bool Init(PnmStream& stream, FILE* file, uint32_t width, uint32_t depth, int format, uint32_t maxValue, bool swap,
              bool sixteenBit, bool keepValues) override;
    void ReadRow(uint8_t* dest) override;

private:
    std::vector<gray> row_;
};

// PPM rows to 24-bit or 48-bit pixels, R, G, B (B, G, R with swap).
class CPXPNMReaderColor : public CPXPNMReader {
public:
    bool Init(PnmStream& stream, FILE* file, uint32_t width, uint32_t depth, int format, uint32_t maxValue, bool swap,
              bool sixteenBit, bool keepValues) override;
    void ReadRow(uint8_t* dest) override;

private:
    std::vector<pixel> row_;
};

class CPXPNMWriter {
public:
    virtual ~CPXPNMWriter() = default;
    // Allocates the row buffer; false when it cannot be made. Header writes
    // through netpbm: call WriteHeader under the session's guard.
    virtual bool Init(PnmStream& stream, FILE* file, uint32_t width, uint32_t height, int format, uint32_t maxValue,
                      bool plainOutput, bool sixteenBitInput, bool swap);
    virtual void WriteHeader() = 0;
    virtual void WriteRow(const uint8_t* source) = 0;

protected:
    PnmStream* stream = nullptr;
    FILE* file = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int format = 0;
    uint32_t maxValue = 0;
    bool plainOutput = false;
    bool sixteenBitInput = false;
    bool swap = false;
};

// Packed 1-bit rows to PBM.
class CPXPNMWriterMono : public CPXPNMWriter {
public:
    bool Init(PnmStream& stream, FILE* file, uint32_t width, uint32_t height, int format, uint32_t maxValue,
              bool plainOutput, bool sixteenBitInput, bool swap) override;
    void WriteHeader() override;
    void WriteRow(const uint8_t* source) override;

private:
    std::vector<uint8_t> row_;
};

// 8- or 16-bit samples to PGM.
class CPXPNMWriterGray : public CPXPNMWriter {
public:
    bool Init(PnmStream& stream, FILE* file, uint32_t width, uint32_t height, int format, uint32_t maxValue,
              bool plainOutput, bool sixteenBitInput, bool swap) override;
    void WriteHeader() override;
    void WriteRow(const uint8_t* source) override;

private:
    std::vector<gray> row_;
};

// 24- or 48-bit pixels to PPM.
class CPXPNMWriterColor : public CPXPNMWriter {
public:
    bool Init(PnmStream& stream, FILE* file, uint32_t width, uint32_t height, int format, uint32_t maxValue,
              bool plainOutput, bool sixteenBitInput, bool swap) override;
    void WriteHeader() override;
    void WriteRow(const uint8_t* source) override;

private:
    std::vector<pixel> row_;
};

}  // namespace px
