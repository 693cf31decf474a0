// The code tables of one- and two-dimensional fax coding (T.4 run codes,
// T.6 mode codes) and the trees built from them.
#include "formats/cals/g4_code_trees.h"

#include <new>

#include "core/errors.h"

namespace px {

namespace {

// Pairs a code with an explicit run length, for a table whose runs are not worked out from the
// position in the array.
struct RunCode {
    const char* bits;
    int32_t run;
};

// Terminating codes, runs 0 to 63, in order.
const char* const kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};

// The index is the run length, so the order of the strings is part of the data: entry 2 is "11"
// and entry 3 is "10".
const char* const kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
};

// Make-up codes, runs 64 to 1728 in steps of 64.
const char* const kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};

// The 13-bit strings here are the longest black codes and set the 13-bit lookup of the black tree,
// so one table lookup settles any black run code. A longer code would end in the bit-by-bit walk.
const char* const kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101",
};

// Extended make-up codes shared by both colours, runs 1792 to 2560.
const RunCode kExtendedMakeUp[13] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// `value` is signed because a vertical mode stores an offset that the decoder adds to b1; the
// other modes leave it 0.
struct ModeCode {
    const char* bits;
    uint32_t kind;
    int32_t value;
};

// All codes but the last fit the 7-bit lookup. Seven zero bits begin only the end-of-block code,
// so that table entry stays an inner node and ReadCode walks the other 17 bits.
const ModeCode kModeCodes[] = {
    {"0001", kG4Pass, 0},          {"001", kG4Horizontal, 0},     {"1", kG4Vertical, 0},
    {"011", kG4Vertical, 1},       {"000011", kG4Vertical, 2},    {"0000011", kG4Vertical, 3},
    {"010", kG4Vertical, -1},      {"000010", kG4Vertical, -2},   {"0000010", kG4Vertical, -3},
    {"000000000001000000000001", kG4EndOfBlock, 0},
};

// Fills the tree of one colour. It stops at the first code that clashes, leaving the earlier ones
// in the tree.
bool AddRunCodes(G4CodeTree& tree, const char* const* terminating, const char* const* makeUp) {
    for (int32_t run = 0; run < 64; ++run)
        if (!tree.Add(terminating[run], kG4Terminating, run)) return false;
    // Index 0 gives 64 and index 26 gives 1728. A white run of 70 is thus "11011" (64) followed by
    // the terminating code "1110" (6).
    for (int32_t i = 0; i < 27; ++i)
        if (!tree.Add(makeUp[i], kG4MakeUp, 64 * (i + 1))) return false;
    for (const RunCode& c : kExtendedMakeUp)
        if (!tree.Add(c.bits, kG4MakeUp, c.run)) return false;
    return true;
}

}  // namespace

// Follows the bits from the root, node 0, and creates missing nodes on the way. After "010",
// adding "011" reuses two nodes and creates one. A failed call can leave new nodes behind.
bool G4CodeTree::Add(const char* bits, uint32_t kind, int32_t value) {
    int32_t at = 0;
    for (const char* p = bits; *p; ++p) {
        // A leaf on the way means a shorter code is a prefix of this one; decoding would stop
        // there and never reach the longer code.
        if (nodes_[static_cast<size_t>(at)].kind != kG4Inner) return false;
        const int bit = *p == '1' ? 1 : 0;
        int32_t next = nodes_[static_cast<size_t>(at)].child[bit];
        if (next < 0) {
            // Nodes are linked by index because push_back may move the whole vector, which would
            // invalidate a reference or pointer held across it.
            next = static_cast<int32_t>(nodes_.size());
            nodes_.push_back(G4CodeNode{});
            nodes_[static_cast<size_t>(at)].child[bit] = next;
        }
        at = next;
    }
    G4CodeNode& leaf = nodes_[static_cast<size_t>(at)];
    // Refuses an empty string, a duplicate code, and a code that is itself the start of a longer
    // one.
    if (at == 0 || leaf.kind != kG4Inner || leaf.child[0] >= 0 || leaf.child[1] >= 0) return false;
    leaf.kind = kind;
    leaf.value = value;
    return true;
}

// Walks the tree once for each possible bit pattern. A short code fills every entry that starts
// with it: in the 7-bit mode table, "1" takes entries 64 to 127, each with length 1.
void G4CodeTree::BuildTable() {
    const uint32_t bits = lookupBits_;
    table_.assign(size_t{1} << bits, Entry{});
    for (uint32_t v = 0; v < (1u << bits); ++v) {
        Entry& e = table_[v];
        int32_t at = 0;
        uint32_t used = 0;
        while (used < bits) {
            // The highest bit of the index comes first, matching the order in which Peek delivers
            // the bits.
            const int bit = (v >> (bits - 1 - used)) & 1;
            at = nodes_[static_cast<size_t>(at)].child[bit];
            ++used;
            if (at < 0) break;
            // Stopping at the leaf keeps `used` at the code's own length, so the reader consumes
            // no bits of the next code.
            if (nodes_[static_cast<size_t>(at)].kind != kG4Inner) break;
        }
        if (at < 0) continue;  // no code: length stays 0
        const G4CodeNode& n = nodes_[static_cast<size_t>(at)];
        e.length = static_cast<uint8_t>(used);
        e.kind = static_cast<uint8_t>(n.kind);
        // An inner entry holds the node index where WalkTree resumes. It must fit 16 bits; a run
        // tree has 104 codes of at most 13 bits, so fewer than 1400 nodes.
        e.value = static_cast<int16_t>(n.kind == kG4Inner ? at : n.value);
    }
}

// Needs freshly constructed trees: a second call on the same ones meets its own leaves and returns
// PX_ERR_UNSUPPORTED.
uint32_t BuildG4CodeTrees(G4CodeTrees& trees) {
    try {
        bool ok = true;
        for (const ModeCode& c : kModeCodes) ok = ok && trees.mode.Add(c.bits, c.kind, c.value);
        ok = ok && AddRunCodes(trees.white, kWhiteTerminating, kWhiteMakeUp);
        ok = ok && AddRunCodes(trees.black, kBlackTerminating, kBlackMakeUp);
        if (!ok) return PX_ERR_UNSUPPORTED;
        // The tables are snapshots of the nodes, so they are made only once every code is in.
        trees.mode.BuildTable();
        trees.white.BuildTable();
        trees.black.BuildTable();
        return 0;
    } catch (const std::bad_alloc&) {
        // Growing a node vector or table can throw; ReadCals has no handler and expects an error
        // code.
        return PX_ERR_OUTOFMEMORY;
    }
}

}  // namespace px
