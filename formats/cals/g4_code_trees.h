// The code trees of the two-dimensional (Group 4) decoder, built at run
// time from the code strings of the fax code tables: the mode tree, the
// white-run tree and the black-run tree. Each tree is a set of two-way
// nodes; a leaf carries a kind and a value. For speed each tree is also
// flattened into a table indexed by the next few bits, whose
// entries are what walking the tree bit by bit over those bits reaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace px {

// Kinds of the tree nodes.
enum : uint32_t {
    kG4Inner = 0,
    kG4Terminating = 1,  // a run of 0 to 63
    kG4MakeUp = 2,       // a run of 64 to 2560, followed by further codes
    kG4Pass = 4,
    kG4Horizontal = 5,
    kG4Vertical = 6,     // value: the offset of a1 from b1, -3 to +3
    kG4EndOfBlock = 7,
};

struct G4CodeNode {
    uint32_t kind = kG4Inner;
    int32_t value = 0;
    int32_t child[2] = {-1, -1};  // node indices, -1 for none
};

// One tree and its lookup table.
class G4CodeTree {
public:
    // Bits looked up at once: 7 for the mode codes (the end-of-block code
    // goes on through the tree), 12 for white runs, 13 for black runs.
    explicit G4CodeTree(uint32_t lookupBits) : lookupBits_(lookupBits) {}

    // What the next LookupBits() bits reach. length 0: no code starts with
    // them. kind kG4Inner: still inside the tree after all of them; go on
    // bit by bit from node `value`.
    struct Entry {
        uint8_t length = 0;
        uint8_t kind = kG4Inner;
        int16_t value = 0;
    };

    // Adds a code given as a string of '0' and '1'. False when the string
    // runs through or ends on an existing leaf or node (tables that do not
    // form a prefix code).
    bool Add(const char* bits, uint32_t kind, int32_t value);
    // Flattens the tree into the lookup table; call after the last Add.
    void BuildTable();

    uint32_t LookupBits() const { return lookupBits_; }
    const Entry& Lookup(uint32_t next) const { return table_[next]; }
    const G4CodeNode& Node(int32_t index) const { return nodes_[static_cast<size_t>(index)]; }
    uint32_t NodeCount() const { return static_cast<uint32_t>(nodes_.size()); }

private:
    uint32_t lookupBits_;
    std::vector<G4CodeNode> nodes_ = std::vector<G4CodeNode>(1);
    std::vector<Entry> table_;
};

struct G4CodeTrees {
    G4CodeTree mode{7};
    G4CodeTree white{12};
    G4CodeTree black{13};
};

// Builds the three trees and their tables. 0, or PX_ERR_OUTOFMEMORY when a
// node or table cannot be allocated (the caller then drops all three).
uint32_t BuildG4CodeTrees(G4CodeTrees& trees);

}  // namespace px
