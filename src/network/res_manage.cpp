/*
 * Publishes the component created last through a static pointer and appends jobs to the current
 * queue. The queues belong to the class, so creating another component replaces them, and the jobs
 * still waiting in them are dropped.
 */
#include "network/res_manage.h"

#include <stdexcept>

#include "platform/system/device.h"
#include "platform/system/log.h"

namespace hm {

std::atomic<ResManage*> ResManage::_instance{nullptr};
std::array<std::shared_ptr<ResManage::Queue>, 2> ResManage::_jobs{};
int ResManage::_jobs_current_queue = 0;
std::mutex ResManage::_jobs_lock;

void ResManage::onCreate() {
    _instance.store(this);
    device().sleepTimeout = SleepTimeout::NeverSleep;
    // Each created component starts with fresh, empty queues.
    std::lock_guard lock(_jobs_lock);
    _jobs[0] = std::make_shared<Queue>();
    _jobs[1] = std::make_shared<Queue>();
    _jobs_current_queue = 0;
}

void ResManage::onDestroy() {
    ResManage* self = this;
    // Clears the pointer only while it still names this component, so a newer one stays published.
    _instance.compare_exchange_strong(self, nullptr);
}

void ResManage::exec(ActionData cb) {
    Log::info("a");
    std::lock_guard lock(_jobs_lock);
    auto& queue = _jobs[static_cast<std::size_t>(_jobs_current_queue)];
    if (!queue) throw std::logic_error("ResManage.exec: the component has not been created yet");
    queue->push_back(std::move(cb));
}

}  // namespace hm
