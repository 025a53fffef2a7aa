#include <optional>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/IoStatus.h"
#include "platform/Result.h"

namespace korvel {
namespace {

// Asking a result for the side it does not hold throws; it never hands out an empty value or a
// made-up reason.
TEST(Result, TheSideThatIsNotThereThrows) {
    const Result<std::vector<int>, IoFailure> value = std::vector<int>{1, 2};
    ASSERT_TRUE(value);
    EXPECT_EQ(value->size(), 2u);
    EXPECT_THROW((void)value.failure(), std::bad_variant_access);

    const Result<std::vector<int>, IoFailure> failed = IoFailure("No space left on device");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().reason(), "No space left on device");
    EXPECT_THROW((void)failed.value(), std::bad_variant_access);

    const IoStatus ok;
    EXPECT_TRUE(ok);
    EXPECT_THROW((void)ok.failure(), std::bad_optional_access);
    const IoStatus changed = IoFailure::ChangedOnDisk();
    ASSERT_FALSE(changed);
    EXPECT_TRUE(changed.failure().changedOnDisk());
    EXPECT_FALSE(IoStatus(IoFailure("x")).failure().changedOnDisk());
}

} // namespace
} // namespace korvel
