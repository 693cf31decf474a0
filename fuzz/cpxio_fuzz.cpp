// The memory data sources and destinations under a random sequence of
// operations decoded from the input: a source over a block of the input,
// and a destination that is either a fixed block or a growing one. Besides
// what the sanitizers catch, every result is checked against the kinds'
// promises (reads never deliver more than asked or past the end, positions
// stay inside the block) and a broken promise aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/io/cpxio.h"

namespace {

// The input read as a stream of small numbers; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Done() const { return pos_ >= size_; }
    uint32_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t Word() { return Byte() | (Byte() << 8); }
    uint32_t Dword() { return Word() | (Word() << 16); }
    // Up to n bytes of the input itself (fewer at its end).
    std::vector<uint8_t> Bytes(size_t n) {
        const size_t take = n < size_ - pos_ ? n : size_ - pos_;
        std::vector<uint8_t> v(data_ + pos_, data_ + pos_ + take);
        pos_ += take;
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void Check(bool promise) {
    if (!promise) std::abort();
}

// The promises of a fixed block after any operation.
void CheckBlock(const CPXIO_Memory& io) {
    Check(io.Position() <= io.Capacity());
    Check(io.End() <= io.Capacity());
}

// Origins 0 to 2 and one that no kind takes.
uint32_t Origin(uint32_t b) { return b % 4; }

// A length that is often small, sometimes large, now and then enormous.
uint32_t Length(Input& in) {
    const uint32_t sel = in.Byte();
    if (sel < 200) return sel;
    if (sel < 250) return in.Word();
    return in.Dword();
}

void Operate(Input& in, CPXIO_Memory& io, CPXIO_Memory& other) {
    const uint32_t op = in.Byte() % 11;
    switch (op) {
        case 0:
        case 1: {
            // Reads into a block of exactly the size asked (capped, so that a
            // huge request costs no memory: the kinds must stop at their end).
            const uint32_t n = Length(in);
            const uint32_t room = n < 65536 ? n : 65536;
            std::vector<uint8_t> buf(room ? room : 1);
            const uint32_t ask = n <= room ? n : room;
            const uint32_t before = io.Position();
            if (op == 0) {
                const uint32_t got = io.Read(buf.data(), ask);
                Check(got <= ask);
                if (io.IsValid()) Check(io.Position() == before + got);
            } else {
                io.ReadExact(buf.data(), ask);
            }
            break;
        }
        case 2:
            io.Seek(static_cast<int32_t>(in.Dword()), Origin(in.Byte()));
            break;
        case 3:
            io.Seek(static_cast<int32_t>(static_cast<int8_t>(in.Byte())), Origin(in.Byte()));
            break;
        case 4: {
            uint32_t v = 0;
            io.GetSize(&v);
            uint32_t p = 0;
            io.GetPos(&p);
            io.IsEOF();
            break;
        }
        case 5:
        case 6: {
            // Writes of size * count bytes, all of which are there to be read.
            const uint32_t itemSize = in.Byte() % 9;
            const uint32_t count = in.Word() % 4097;
            std::vector<uint8_t> data = in.Bytes(static_cast<size_t>(itemSize) * count);
            data.resize(static_cast<size_t>(itemSize) * count + 1, 0x5A);
            if (op == 5)
                io.Write(data.data(), itemSize, count);
            else
                io.WriteBytes(data.data(), itemSize * count);
            break;
        }
        case 7: {
            // A write whose size * count overflows 32 bits must fail without
            // touching the data.
            const uint8_t one = 0;
            Check(!io.Write(&one, 0x10000u + in.Byte(), 0x10000u + in.Byte()));
            break;
        }
        case 8:
            io.Rewind();
            break;
        case 9:
            io.CopyFrom(other, in.Byte() < 128 ? Length(in) : 0xFFFFFFFFu);
            break;
        case 10:
            other.CopyFrom(io, Length(in));
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint32_t setup = in.Byte();
    // The source: a heap block of its own size, so that a read past it is
    // seen; empty blocks cannot be opened.
    std::vector<uint8_t> srcBytes = in.Bytes(in.Word() % 4097);
    std::unique_ptr<uint8_t[]> srcBlock(new uint8_t[srcBytes.size() + 1]);
    if (!srcBytes.empty()) std::memcpy(srcBlock.get(), srcBytes.data(), srcBytes.size());
    CPXIO_Memory source;
    source.OpenSource(srcBlock.get(), static_cast<uint32_t>(srcBytes.size()));

    const bool growing = (setup & 1) != 0;
    const BOOL appendMode = (setup & 2) ? TRUE : FALSE;
    const uint32_t capacity = in.Word() % 8193;
    std::unique_ptr<uint8_t[]> dstBlock(new uint8_t[capacity ? capacity : 1]);
    CPXIO_Memory fixed;
    CPXIO_DynamicMemory dynamic;
    CPXIO_Memory* dest = &fixed;
    if (growing) {
        dynamic.OpenDest(appendMode);
        dest = &dynamic;
    } else {
        fixed.OpenDest(capacity ? dstBlock.get() : nullptr, capacity, appendMode);
    }

    while (!in.Done()) {
        const bool onSource = (in.Byte() & 1) != 0;
        if (onSource)
            Operate(in, source, *dest);
        else
            Operate(in, *dest, source);
        CheckBlock(source);
        if (!growing) CheckBlock(fixed);
        if (dest->IsValid()) {
            uint32_t end = 0;
            dest->GetSize(&end);
            Check(end == dest->End());
        }
    }
    source.Close();
    dest->Close();
    return 0;
}
