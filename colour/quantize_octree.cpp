/*
 * Builds a palette in one pass over the image, holding the tree to the requested number of leaves
 * as it goes. Quantize feeds each pixel to AddColor, which creates the missing nodes on its way
 * down, then calls ReduceTree until the leaf count fits again. CreateNode and ReduceTree share
 * leafCount_ and the per-level lists in reducible_, which link the interior nodes. Those lists
 * point into the tree without owning it, so both must be reset whenever a new tree is started.
 */
#include "colour/quantize_octree.h"

#include "core/progress.h"
#include "core/row_loop.h"
#include "core/scratch_alloc.h"
#include "px6/px6_errors.h"

CPXOctreeQuantizer::CPXOctreeQuantizer() = default;

CPXOctreeQuantizer::~CPXOctreeQuantizer() {
    DeleteTree(&root);
    depth_.Leave();
}

// Zeroed memory supplies the null children and empty sums that AddColor relies on. An interior
// node goes to the head of its level's list, so the newest is folded first.
CPXOctreeQuantizer::Node* CPXOctreeQuantizer::CreateNode(uint32_t level) {
    // ScratchAllocAllowed lets the tests refuse a node as if the heap had.
    if (!px::ScratchAllocAllowed()) return nullptr;
    auto* node = static_cast<Node*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Node)));
    if (!node) return nullptr;
    if (level == kDepth) {
        node->isLeaf = 1;
        ++leafCount_;
    } else {
        node->nextReducible = reducible_[level];
        reducible_[level] = node;
    }
    return node;
}

bool CPXOctreeQuantizer::AddColor(uint32_t r, uint32_t g, uint32_t b) {
    Node** slot = &root;
    for (uint32_t level = 0;; ++level) {
        if (!*slot && !(*slot = CreateNode(level))) return false;
        Node* node = *slot;
        // A folded node ends the descent early. Nodes at level 8 are created as leaves, so the
        // shift below stays within 7..0.
        if (node->isLeaf) {
            ++node->pixelCount;
            node->redSum += r;
            node->greenSum += g;
            node->blueSum += b;
            return true;
        }
        const uint32_t shift = 7 - level;
        // For r = 255, g = 0, b = 128, level 0 selects child 4 + 0 + 1 = 5 and level 1 selects
        // child 4.
        const uint32_t child = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
        slot = &node->children[child];
    }
}

bool CPXOctreeQuantizer::ReduceTree() {
    uint32_t level = kDepth - 1;
    while (level > 0 && !reducible_[level]) --level;
    // No deeper level has a listed node, so all children here are leaves, and deleting them leaves
    // no list entry pointing at freed memory.
    Node* node = reducible_[level];
    if (!node) return false;
    reducible_[level] = node->nextReducible;
    node->nextReducible = nullptr;
    uint32_t children = 0;
    for (Node*& child : node->children) {
        if (!child) continue;
        node->redSum += child->redSum;
        node->greenSum += child->greenSum;
        node->blueSum += child->blueSum;
        node->pixelCount += child->pixelCount;
        DeleteTree(&child);
        ++children;
    }
    node->isLeaf = 1;
    // Folding three children turns 9 leaves into 7. A single child leaves the count unchanged,
    // which is why Quantize calls this in a loop.
    leafCount_ = leafCount_ + 1 - children;
    return true;
}

void CPXOctreeQuantizer::GetPaletteColors(const Node* node, RGBQUAD* palette, uint32_t limit,
                                          uint32_t* index) const {
    if (!node) return;
    if (node->isLeaf) {
        if (*index >= limit || node->pixelCount == 0) return;
        RGBQUAD& entry = palette[(*index)++];
        entry.rgbRed = static_cast<BYTE>(node->redSum / node->pixelCount);
        entry.rgbGreen = static_cast<BYTE>(node->greenSum / node->pixelCount);
        entry.rgbBlue = static_cast<BYTE>(node->blueSum / node->pixelCount);
        return;
    }
    for (const Node* child : node->children) GetPaletteColors(child, palette, limit, index);
}

// Frees the children first, since their pointers live in the node, and clears the caller's slot.
// leafCount_ and the lists are not touched.
void CPXOctreeQuantizer::DeleteTree(Node** node) {
    if (!*node) return;
    for (Node*& child : (*node)->children) DeleteTree(&child);
    HeapFree(GetProcessHeap(), 0, *node);
    *node = nullptr;
}

uint32_t CPXOctreeQuantizer::Quantize(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                                      uint32_t colors, RGBQUAD* palette, uint32_t flags) {
    if (!src || !palette || colors == 0) {
        error = PX_ERR_BADARG;
        return 0;
    }
    DeleteTree(&root);
    leafCount_ = 0;
    for (Node*& list : reducible_) list = nullptr;
    if (colors > 256) colors = 256;
    const uint32_t step = (flags & 2) ? 4 : 3;
    const bool bgr = (flags & 1) != 0;
    OperationStatus st;
    px::RowProgress progress(height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = px::RowAt(src, stride, y);
        for (uint32_t x = 0; x < width; ++x, p += step) {
            const uint32_t r = bgr ? p[2] : p[0];
            const uint32_t b = bgr ? p[0] : p[2];
            if (!AddColor(r, p[1], b)) {
                DeleteTree(&root);
                error = PX_ERR_OUTOFMEMORY;
                return 0;
            }
            while (leafCount_ > colors && ReduceTree()) {
            }
        }
        if (!progress.Continue(y, st)) {
            DeleteTree(&root);
            error = st.error;
            return 0;
        }
    }
    uint32_t index = 0;
    GetPaletteColors(root, palette, colors, &index);
    DeleteTree(&root);
    error = 0;
    // Still valid after the tree is gone, because DeleteTree does not change the count.
    return leafCount_;
}
