/*
 * Checks that fillMessage puts the given value into a message's placeholders.
 */
#include <gtest/gtest.h>

#include "launcher/prompt_text.h"

namespace hm {
namespace {

TEST(Messages, EveryCapitalXIsReplaced) {
    EXPECT_EQ(fillMessage("当前版本需要更新游戏资源：XM，建议使用Wifi更新，是否继续更新？", "3.25"),
              "当前版本需要更新游戏资源：3.25M，建议使用Wifi更新，是否继续更新？");
    // Stopping after the first X would give "v1 and X".
    EXPECT_EQ(fillMessage("X and X", "v1"), "v1 and v1");
}

}  // namespace
}  // namespace hm
