// The handle table of host objects handed to script code stays at the size of what is alive.
#include <gtest/gtest.h>

#include "scripthost/desktop_start.h"
#include "scripthost/host_objects.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

TEST(HostHandles, NodesMadeAndDestroyedByScriptCodeAreReleased) {
    Desktop d(testModule("Churn"));
    ASSERT_TRUE(d.run([&] { return d.logged("InitGame") || d.client->scene().find("Churn"); }));
    ASSERT_TRUE(d.run([&] { return d.logged("churned 200000"); }, 120));
    EXPECT_TRUE(d.logged("the first reads null: True"));
    d.client->world->frames(2);
    EXPECT_LT(hostHandleCount(), 5000u);  // 200,000 handed out
}

// Host calls over a hierarchy script code nested 200,000 deep (finding, activity, placement,
// destruction, the frame's hooks) leave the client up.
TEST(HostHandles, ADeepTreeFromInitGameIsWalkedAndDestroyed) {
    Desktop d(testModule("DeepTree"));
    ASSERT_TRUE(d.run([&] { return d.logged("deep tree built"); }, 120));
    EXPECT_TRUE(d.logged("deep tree built, 200000 levels"));
    ASSERT_TRUE(d.run([&] { return d.logged("deep tree gone"); }));
    EXPECT_TRUE(d.logged("deepest found: True, active: True"));
    EXPECT_TRUE(d.logged("hidden at the top, deepest active: False"));
    EXPECT_TRUE(d.logged("deep tree gone: True"));
    d.client->world->frames(2);
    EXPECT_EQ(d.client->scene().find("Deepest"), nullptr);
}

}  // namespace
}  // namespace hm
