#include "platform/report/Paginator.h"

#include <algorithm>

namespace velmora::report {

namespace {
// Heights are sums of millimetre figures; forgive rounding noise at the page end.
constexpr double kEpsilon = 1e-6;
}  // namespace

std::vector<Placement> paginate(const std::vector<FlowItem>& items, const std::vector<KeepBlock>& blocks,
                                double bodyHeight)
{
    const int n = int(items.size());
    std::vector<double> prefix(std::size_t(n) + 1, 0.0);
    for (int i = 0; i < n; ++i)
        prefix[std::size_t(i) + 1] = prefix[std::size_t(i)] + items[std::size_t(i)].height;
    auto span = [&](int first, int last) {
        return prefix[std::size_t(std::min(last, n - 1)) + 1] - prefix[std::size_t(first)];
    };

    // Blocks by their first item, outermost (longest) first.
    std::vector<std::vector<KeepBlock>> startingAt(static_cast<std::size_t>(n));
    for (const KeepBlock& b : blocks)
        if (b.first >= 0 && b.first < n && b.last > b.first)
            startingAt[std::size_t(b.first)].push_back(b);
    for (auto& list : startingAt)
        std::sort(list.begin(), list.end(), [](const KeepBlock& a, const KeepBlock& b) { return a.last > b.last; });

    std::vector<Placement> out(static_cast<std::size_t>(n));
    int page = 0;
    double y = 0;
    bool pageHasContent = false;
    auto breakPage = [&] {
        ++page;
        y = 0;
        pageHasContent = false;
    };

    for (int i = 0; i < n; ++i) {
        const FlowItem& item = items[std::size_t(i)];
        if (item.newPageBefore && pageHasContent)
            breakPage();
        if (pageHasContent) {
            for (const KeepBlock& b : startingAt[std::size_t(i)]) {
                const double h = span(b.first, b.last);
                if (y + h <= bodyHeight + kEpsilon)
                    break;  // fits here: nothing inside needs moving
                if (h <= bodyHeight + kEpsilon) {
                    breakPage();  // a fresh page holds it
                    break;
                }
                // Too tall even for a fresh page: let an inner block decide.
            }
        }
        if (pageHasContent && y + item.height > bodyHeight + kEpsilon)
            breakPage();
        out[std::size_t(i)] = {page, y};
        y += item.height;
        if (item.height > 0)
            pageHasContent = true;
    }
    return out;
}

}  // namespace velmora::report
