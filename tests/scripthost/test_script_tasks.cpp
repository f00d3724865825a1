// Script iterators as host stepwise tasks: however a task ends, its iterator is disposed once.
#include <gtest/gtest.h>

#include "scripthost/desktop_start.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

TEST(ScriptTasks, EveryEndingRunsTheFinallyBlocksOnce) {
    Desktop d(testModule("Disposal"));
    ASSERT_TRUE(d.run([&] { return d.logged("short ran out"); }));
    d.client->world->frames(3);
    d.client->scene().find("Work")->destroy();  // the owner goes: its running task is orphaned
    d.client->world->frames(3);
    for (const char* name : {"stopped", "inner", "outer", "short", "self", "orphan"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(d.count(std::string("finally ") + name), 1);
    }
    EXPECT_FALSE(d.logged("self-stopped task went on"));
    // A stopped outer task ends the inner one it waits on first.
    auto texts = d.client->log->texts(LogLevel::Info);
    auto at = [&](const char* s) { return std::find(texts.begin(), texts.end(), s) - texts.begin(); };
    EXPECT_LT(at("finally inner"), at("finally outer"));
}

}  // namespace
}  // namespace hm
