/*
 * Checks how paginate spreads items over pages by height, forced page starts and blocks kept
 * together. A table of cases compares only the page of each item, counted from 0. Two more tests
 * cover y starting again at 0 on a new page, and ten fractional heights that fill one page.
 */
#include "platform/report/Paginator.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmora::report;

namespace {

struct PaginateCase {
    std::string what;
    std::vector<FlowItem> items;
    // Each block holds a first and last item index, both inclusive: {1, 2} over heights 8, 1.5, 1
    // needs 2.5, too much after 8 in a body of 10.
    std::vector<KeepBlock> blocks;
    double body;
    std::vector<int> pages;  // expected page of each item
};

TEST(Paginator, TableOfStreams)
{
    // In the nested case items 1 to 5 add up to 14, more than 10, so the inner block (2 + 3)
    // decides: 6 + 5 overflows and it moves.
    const std::vector<PaginateCase> cases = {
        {"fills pages in order", {{4}, {4}, {4}, {4}, {4}}, {}, 10, {0, 0, 1, 1, 2}},
        {"exact fit stays", {{5}, {5}, {5}}, {}, 10, {0, 0, 1}},
        {"new page before, unless the page is empty", {{3, true}, {3}, {3, true}, {3}}, {}, 100, {0, 0, 1, 1}},
        {"zero-height item does not count as content", {{0}, {3, true}, {3}}, {}, 100, {0, 0, 0}},
        {"kept block moves whole to the next page", {{6}, {2}, {2}, {2}}, {{1, 3}}, 10, {0, 1, 1, 1}},
        {"kept block that fits where it is stays", {{2}, {2}, {2}, {2}}, {{1, 3}}, 10, {0, 0, 0, 0}},
        {"kept block taller than a page flows, inner block decides",
         {{6}, {2}, {3}, {3}, {3}, {3}},
         {{1, 5}, {1, 2}},
         10,
         {0, 1, 1, 1, 2, 2}},
        {"block too tall with no inner block starts here", {{4}, {4}, {4}, {4}, {4}}, {{1, 4}}, 10, {0, 0, 1, 1, 2}},
        {"header kept with its first row", {{8}, {1.5}, {1}}, {{1, 2}}, 10, {0, 1, 1}},
        {"kept block at the top of an empty page is not pushed", {{2}, {2}, {2}}, {{0, 2}}, 5, {0, 0, 1}},
        {"item taller than a page sits alone", {{1}, {30}, {1}}, {}, 10, {0, 1, 2}},
    };
    for (const PaginateCase& c : cases) {
        const std::vector<Placement> out = paginate(c.items, c.blocks, c.body);
        // A size mismatch must end the test here, because the loop below indexes c.pages by the
        // size of out.
        ASSERT_EQ(out.size(), c.pages.size()) << c.what;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].page, c.pages[i]) << c.what << ", item " << i;
    }
}

TEST(Paginator, PositionsRestartOnEachPage)
{
    const auto out = paginate({{4}, {4}, {4}}, {}, 10);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[0].y, 0);
    EXPECT_DOUBLE_EQ(out[1].y, 4);
    EXPECT_DOUBLE_EQ(out[2].y, 0);
}

TEST(Paginator, RoundingNoiseDoesNotBreakAFullPage)
{
    std::vector<FlowItem> items(10, FlowItem{0.1});
    const auto out = paginate(items, {}, 1.0);  // 0.1 * 10 is not exactly 1.0 in binary
    EXPECT_EQ(out.back().page, 0);
}

}  // namespace
