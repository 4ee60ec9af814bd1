// The filter choice and the Paeth predictor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png/row_filters.h"

namespace {

using namespace png;

// pa = |above - upper left|, pb = |left - upper left|, pc = |left + above - 2 upper left|;
// the smallest wins, ties in the order left, above, upper left.
TEST(RowFilters, PaethPredictTable)
{
    struct Case {
        uint8_t left, above, upperLeft, expected;
        const char* why;
    };
    const Case cases[] = {
        {10, 20, 10, 20, "pb 0: above"},
        {20, 10, 10, 20, "pa 0: left"},
        {10, 10, 20, 10, "pa = pb: left before above"},
        {10, 25, 20, 10, "pa = pc: left before upper left"},
        {30, 0, 20, 0, "pb = pc: above before upper left"},
        {5, 9, 7, 7, "pc 0: upper left"},
        {30, 40, 35, 35, "pa = pb = 5, pc 0: upper left"},
        {100, 50, 60, 100, "pa 10 smallest: left"},
        {255, 0, 255, 0, "pb = 0 with pa 255: above"},
        {50, 60, 200, 50, "pa 140, pb 150, pc 290: left"},
        {200, 10, 100, 100, "pa 90, pb 100, pc 10: upper left"},
        {0, 0, 0, 0, "all zero: left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaethPredict(c.left, c.above, c.upperLeft), c.expected) << c.why;
}

struct FilterCase {
    const char* name;
    TPngRowFilters filters;
    int pixelStep;
    std::vector<uint8_t> prior;  // the row before (empty: first row, all zero)
    std::vector<uint8_t> raw;
    uint8_t expected;
};

TEST(RowFilters, ChooseRowFilterTable)
{
    const std::vector<uint8_t> rising = {1, 2, 3, 4, 5, 6, 7, 8};
    const FilterCase cases[] = {
        {"Sub alone is taken without scoring", {prfSub}, 3, {}, {9, 9, 9, 9, 9, 9}, prfSub},
        {"Up alone likewise", {prfUp}, 1, {}, {1, 7, 3}, prfUp},
        {"empty set writes None", {}, 1, {}, {1, 1, 1, 1}, prfNone},
        {"None alone", {prfNone}, 1, {}, {1, 2, 3, 4}, prfNone},
        // Raw 1 2 3 4 5 6 7 8 against prior 0 2 4 6 ...: None scores 0; Up gives 1 0 -1 ... no
        // repeats either: every score 0 gives None.
        {"all scores zero gives None", {prfNone, prfUp}, 1, {0, 2, 4, 6, 8, 10, 12, 14}, rising, prfNone},
        // Up turns a rising row over an equal prior into zeros: Up beats None.
        {"Up beats None when it repeats more", {prfNone, prfUp}, 1, rising, rising, prfUp},
        // A constant row: None already scores every position, so Up (also all zeros) ties and
        // None, the lower filter, keeps it.
        {"ties keep the lower filter", {prfNone, prfUp}, 1, {3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}, prfNone},
        // Up and Paeth both score 0 on a first row of distinct steps; None is not in the set
        // but is the answer.
        {"zero scores give None even outside the set", {prfUp, prfPaeth}, 1, {}, {1, 3, 6, 10, 15, 21}, prfNone},
        // Sub turns an arithmetic row into a constant one.
        {"Sub wins on a ramp", {prfNone, prfSub, prfUp, prfAverage, prfPaeth}, 1, {}, {10, 20, 30, 40, 50, 60},
         prfSub},
        {"rows of one or two bytes score 0", {prfNone, prfSub, prfUp}, 1, {}, {5, 5}, prfNone},
    };
    for (const FilterCase& c : cases) {
        TRowFilterer filterer(c.filters, c.raw.size());
        filterer.StartPass(c.raw.size(), c.pixelStep);
        if (!c.prior.empty()) {
            std::copy(c.prior.begin(), c.prior.end(), filterer.RawRow());
            filterer.ChooseRowFilter();
        }
        std::copy(c.raw.begin(), c.raw.end(), filterer.RawRow());
        EXPECT_EQ(filterer.ChooseRowFilter(), c.expected) << c.name;
    }
}

// The outputs of each filter on a two-row image with three-byte pixels, against the
// standard's definitions; the first row is filtered against zeros.
TEST(RowFilters, FilterOutputsFollowTheStandard)
{
    const std::vector<uint8_t> row0 = {200, 100, 50, 10, 250, 30, 7, 8, 9};
    const std::vector<uint8_t> row1 = {1, 255, 128, 90, 4, 33, 250, 250, 0};
    const int step = 3;
    for (uint8_t f = 0; f < 5; ++f) {
        TRowFilterer filterer(TPngRowFilters{TPngRowFilter(f)}, row0.size());
        filterer.StartPass(row0.size(), step);
        std::vector<uint8_t> prior(row0.size(), 0);
        for (const auto* raw : {&row0, &row1}) {
            std::copy(raw->begin(), raw->end(), filterer.RawRow());
            ASSERT_EQ(filterer.ChooseRowFilter(), f);
            const uint8_t* typed = filterer.TypedRow(f);
            EXPECT_EQ(typed[0], f) << "type byte";
            for (size_t i = 0; i < raw->size(); ++i) {
                const int a = i >= size_t(step) ? (*raw)[i - step] : 0;
                const int b = prior[i];
                const int c = i >= size_t(step) ? prior[i - step] : 0;
                int predicted = 0;
                switch (f) {
                case prfSub: predicted = a; break;
                case prfUp: predicted = b; break;
                case prfAverage: predicted = (a + b) / 2; break;
                case prfPaeth: predicted = PaethPredict(uint8_t(a), uint8_t(b), uint8_t(c)); break;
                default: break;
                }
                EXPECT_EQ(typed[1 + i], uint8_t((*raw)[i] - predicted)) << "filter " << int(f) << " byte " << i;
            }
            prior = *raw;
        }
    }
}

}  // namespace
