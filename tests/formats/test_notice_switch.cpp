/*
 * Checks that noticeIsOff compares the whole text, so case and a trailing newline matter.
 */
#include <gtest/gtest.h>

#include "formats/notice_switch.h"

namespace hm {
namespace {

TEST(NoticeSwitch, OnlyTheExactTextFalseIsOff) {
    EXPECT_TRUE(noticeIsOff("false"));
    EXPECT_FALSE(noticeIsOff("false\n"));
    EXPECT_FALSE(noticeIsOff("False"));
}

}  // namespace
}  // namespace hm
