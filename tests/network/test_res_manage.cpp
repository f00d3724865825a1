/*
 * Checks that jobs handed to a ResManage from several threads at once all land in its first queue,
 * and that creating another component empties that queue. The queues are static and guarded by
 * _jobs_lock, so ResManageAccess copies the names out under that lock.
 */
#include <gtest/gtest.h>

#include <thread>

#include "network/res_manage.h"
#include "platform/system/device.h"
#include "platform/system/log.h"
#include "support/world.h"

namespace hm {

// Reaches the private job queues of ResManage.
struct ResManageAccess {
    static void exec(ResManage& r, ActionData d) { r.exec(std::move(d)); }
    static std::vector<std::string> names(int queue) {
        std::lock_guard lock(ResManage::_jobs_lock);
        std::vector<std::string> out;
        // A null queue reads as an empty list.
        if (auto& q = ResManage::_jobs[static_cast<std::size_t>(queue)])
            for (auto& j : *q) out.push_back(j.mname);
        return out;
    }
};

namespace {

using test::World;

TEST(ResManage, JobsFromManyThreadsGoToTheFirstQueue) {
    ScopedLogCapture log;
    World w;
    resetDevice();
    auto* r = w.scene.createNode("ResManage")->addComponent<ResManage>();
    EXPECT_EQ(ResManage::_instance.load(), r);
    EXPECT_EQ(device().sleepTimeout, SleepTimeout::NeverSleep);

    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([r, i] { ResManageAccess::exec(*r, {"bundle" + std::to_string(i), {}}); });
    for (auto& t : threads) t.join();
    auto names = ResManageAccess::names(0);
    // The threads may reach the queue in any order, so only the set of names is compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bundle0", "bundle1", "bundle2"}));
    EXPECT_TRUE(ResManageAccess::names(1).empty());
    EXPECT_EQ(log->texts(LogLevel::Info), (std::vector<std::string>{"a", "a", "a"}));

    // A second creation starts with empty queues.
    w.scene.createNode("ResManage2")->addComponent<ResManage>();
    EXPECT_TRUE(ResManageAccess::names(0).empty());
    // Puts back the device settings, which the component changed to NeverSleep, for later tests.
    resetDevice();
}

}  // namespace
}  // namespace hm
