#pragma once
// Page breaking over a stream of band instances, apart from everything else so that it
// can be checked with plain tables of heights.

#include <vector>

namespace velmora::report {

struct FlowItem {
    double height = 0;           // mm
    bool newPageBefore = false;  // start on a fresh page (unless the page is still empty)
};

// Items first..last should share a page. When they do not fit in what is left of the
// page but a fresh page would hold them, they move to the next page; when not even a
// fresh page would, the next block starting at the same item is tried (blocks may nest).
struct KeepBlock {
    int first = 0;
    int last = 0;
};

struct Placement {
    int page = 0;  // 0-based
    double y = 0;  // mm from the top of the page body
};

// bodyHeight: the height that each page gives to the stream. An item taller than a page
// is placed alone on a page and runs past its end.
std::vector<Placement> paginate(const std::vector<FlowItem>& items, const std::vector<KeepBlock>& blocks,
                                double bodyHeight);

}  // namespace velmora::report
