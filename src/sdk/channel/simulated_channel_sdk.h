// The simulated channel of the simulated phones: a channel SDK driven by a scenario (see
// channel_scenario.h). Its answers come from a thread of its own, like a real channel's, posted
// as messages to the listener's node, so they reach the game between frames on the main thread.
// Delays run on frame time: at the start of every frame the SDK's thread posts what is due by
// then and the frame goes on once it has, so a test on a virtual clock sees every answer in a
// known frame. Answers wait while no listener is set. Its exit dialog is the channel's own
// panel: the terminal view shows it and a key confirms it (tests confirm it directly).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/channel/channel_scenario.h"
#include "sdk/channel/channel_sdk.h"

namespace hm {

class FrameLoop;
class NodeMessages;

class SimulatedChannelSdk : public ChannelSdk, public std::enable_shared_from_this<SimulatedChannelSdk> {
public:
    explicit SimulatedChannelSdk(ChannelScenario scenario);
    ~SimulatedChannelSdk() override;
    SimulatedChannelSdk(const SimulatedChannelSdk&) = delete;
    SimulatedChannelSdk& operator=(const SimulatedChannelSdk&) = delete;

    // Runs the SDK's clock with the loop's frames (a frame-start service). The SDK must be held
    // by a shared pointer.
    void attach(FrameLoop& loop);
    // Main thread, once per frame: lets the SDK's thread post the answers due by this frame time
    // and waits until it has.
    void advanceTo(double frameTime);
    // What exitGame does besides logging (the application's end: the frame loop's quit).
    void setEndApplication(std::function<void()> end);

    void init() override;
    void setListener(ChannelSdkListener& listener) override;
    void login() override;
    void logout() override;
    bool hasExitDialog() override { return scenario_.exitDialog; }
    void exit() override;
    void exitGame() override;
    void createRole(const ChannelRoleData& role) override { report("createRole", role); }
    void enterGame(const ChannelRoleData& role) override { report("enterGame", role); }
    void updateRoleInfo(const ChannelRoleData& role) override { report("updateRoleInfo", role); }
    std::int32_t channelType() override { return scenario_.channelType; }
    std::string deviceId() override { return scenario_.deviceId; }

    // The channel's exit dialog.
    static constexpr const char* kExitDialogText = "Exit the game?";
    bool exitDialogOpen() const;
    void confirmExitDialog();
    void cancelExitDialog();

    const ChannelScenario& scenario() const { return scenario_; }
    // Answers asked for and not yet posted.
    std::size_t pendingCount() const;

private:
    struct Pending {
        double due;
        std::uint64_t order;
        std::string operation;
        std::string argument;
    };
    void schedule(double due, std::string operation, std::string argument);  // lock held
    void report(const char* what, const ChannelRoleData& role);
    void run();                 // the SDK's thread
    bool postDue();             // lock held; false when nothing was due

    const ChannelScenario scenario_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, answered_;
    double now_ = 0;  // the frame time the SDK last saw
    std::uint64_t asked_ = 0, done_ = 0, nextOrder_ = 0;
    bool stop_ = false;
    std::vector<Pending> pending_;
    std::string listenerNode_;
    std::weak_ptr<NodeMessages> listenerQueue_;
    bool hasListener_ = false;
    std::size_t logins_ = 0;
    bool switchScheduled_ = false;
    bool dialogOpen_ = false;
    std::function<void()> endApplication_;
    std::thread thread_;  // last: it starts once everything above is set
};

}  // namespace hm
