// The octree colour quantiser: every pixel descends an eight-level tree by
// one bit of each channel per level (bit 7 first); whenever the tree holds
// more leaves than colours were asked for, the most recently created node
// of the deepest level that still has children is folded into a leaf. Each
// leaf's truncated mean becomes a palette entry, leaves in depth-first order
// (children 0 to 7).
//
// Nodes come from the process heap. The object raises the thread's
// operation depth for its lifetime; Quantize reports progress after each
// row and leaves its code in `error`.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/thread_state.h"

class CPXOctreeQuantizer {
public:
    CPXOctreeQuantizer();
    ~CPXOctreeQuantizer();
    CPXOctreeQuantizer(const CPXOctreeQuantizer&) = delete;
    CPXOctreeQuantizer& operator=(const CPXOctreeQuantizer&) = delete;

    // Flags: bit 0 pixels stored B, G, R; bit 1 four bytes per pixel (the
    // fourth ignored). Writes one entry per colour found (rgbReserved not
    // written) and returns their number, at most min(colors, 256); 0 on
    // failure (PX_ERR_BADARG for NULL pointers or colors 0,
    // PX_ERR_OUTOFMEMORY when a node cannot be had, PX_ERR_CANCELLED).
    uint32_t Quantize(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, uint32_t colors,
                      RGBQUAD* palette, uint32_t flags);

    uint32_t error = 0;
    struct Node;
    Node* root = nullptr;

    struct Node {
        uint32_t isLeaf;
        uint32_t pixelCount;
        uint64_t redSum;  // 64-bit sums: no overflow on large images
        uint64_t greenSum;
        uint64_t blueSum;
        Node* children[8];
        Node* nextReducible;
    };

private:
    static constexpr uint32_t kDepth = 8;

    bool AddColor(uint32_t r, uint32_t g, uint32_t b);
    Node* CreateNode(uint32_t level);
    bool ReduceTree();
    void GetPaletteColors(const Node* node, RGBQUAD* palette, uint32_t limit, uint32_t* index) const;
    static void DeleteTree(Node** node);

    OperationScope depth_;
    uint32_t leafCount_ = 0;
    Node* reducible_[kDepth + 1] = {};
};
