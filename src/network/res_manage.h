// The job queue: a component that collects resource jobs (a resource name and the callback that
// is to receive the loaded bundle) in two first-in-first-out queues under one mutex, so that any
// thread may add jobs. It only collects: its per-frame step does nothing and no consumer takes
// jobs out.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/resources/resource_bundle.h"
#include "platform/scene/component.h"

namespace hm {

struct ActionData {
    std::string mname;
    BundleCallback cb;
};

class ResManage : public Component {
public:
    static std::atomic<ResManage*> _instance;

protected:
    void onCreate() override;
    void onFrame() override {}
    void onDestroy() override;

private:
    friend struct ResManageAccess;  // tests reach the queues through it

    // Adds the job to the current queue; any thread. Throws std::logic_error before the
    // component has been created.
    void exec(ActionData cb);

    using Queue = std::deque<ActionData>;
    static std::array<std::shared_ptr<Queue>, 2> _jobs;  // guarded by _jobs_lock
    static int _jobs_current_queue;                      // guarded by _jobs_lock
    // One mutex for the class, like the queues it guards: with a mutex per component, two
    // components would guard the same queues with different locks.
    static std::mutex _jobs_lock;
};

}  // namespace hm
