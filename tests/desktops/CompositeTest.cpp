#include "app/linux/ScreenComposite.h"

#include <gtest/gtest.h>

namespace pallimar {
namespace {

// Cinnamon and MATE fit a spanned picture proportionally: a composite one pixel off the aspect
// ratio of the screens' union shows bands.
TEST(CompositeSizeTest, HasExactlyTheUnionsAspectRatioWithinTheLimits) {
    struct Case {
        QSize bounds;
        qreal ratio;
        QSize expected;
    };
    const Case cases[] = {
        {{2304, 1024}, 1, {2304, 1024}},   // 1280×1024 beside 1024×768
        {{3200, 1000}, 1.5, {4800, 1500}}, // two laptop panels at 150 %
        {{1601, 1000}, 1.5, {1601, 1000}}, // coprime sides: only whole multiples keep the ratio
        {{2560, 2520}, 2, {5120, 5040}},   // 2560×1440 above 1920×1080
        {{11520, 2160}, 2, {13376, 2508}}, // three 4K monitors, one at 200 %: capped
        {{30000, 1000}, 1, {16380, 546}},  // a row too long for a texture: capped on the side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bounds.width() << "x" << c.bounds.height() << "@" << c.ratio);
        const QSize size = compositeSize(c.bounds, c.ratio);
        EXPECT_EQ(size, c.expected);
        EXPECT_EQ(qint64(size.width()) * c.bounds.height(), qint64(size.height()) * c.bounds.width());
        EXPECT_LE(qint64(size.width()) * size.height(), compositePixelLimit);
        EXPECT_LE(std::max(size.width(), size.height()), compositeSideLimit);
    }
}

} // namespace
} // namespace pallimar
