#include "services/instance.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceLock, OneHolderAtATime) {
    wk::test::TempFolder tmp;
    const std::string file = tmp.str() + "/wyvernkiln.lock";
    {
        wk::InstanceLock first;
        ASSERT_TRUE(first.acquire(file));
        wk::InstanceLock second;
        EXPECT_FALSE(second.acquire(file));
        EXPECT_FALSE(second.held());
    }
    wk::InstanceLock after;
    EXPECT_TRUE(after.acquire(file)) << "the lock outlived its holder";
}

}  // namespace
