/*
 * Plays a scenario's answers in frame time, posting them from a thread of its own. The game's
 * calls put an answer with its due time into pending_; at a frame's start advanceTo moves now_ on,
 * wakes the thread and waits while it posts what has come due to the queue of the listener's
 * scene. Without attach, or direct calls of advanceTo, no answer is ever sent. The two sides share
 * their state under mutex_, which schedule and postDue expect their caller to hold.
 */
#include "sdk/channel/simulated_channel_sdk.h"

#include <algorithm>
#include <chrono>

#include "platform/frame/frame_loop.h"
#include "platform/scene/node.h"
#include "platform/scene/node_messages.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "sdk/channel/channel_sdk_listener.h"

namespace hm {

namespace {

void say(const std::string& line) { Log::info("channel (simulated): " + line); }

}  // namespace

// The thread starts inside the initialiser list, so the members run() uses have to be declared
// before thread_.
SimulatedChannelSdk::SimulatedChannelSdk(ChannelScenario scenario)
    : scenario_(std::move(scenario)), thread_([this] { run(); }) {}

SimulatedChannelSdk::~SimulatedChannelSdk() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that the thread cannot miss the wake-up between testing stop_
        // and going to sleep; the join then waits until it no longer uses the members.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SimulatedChannelSdk::attach(FrameLoop& loop) {
    const FrameClock& clock = loop.scene().clock();
    // The weak pointer lets the channel be destroyed while the loop still holds this service. The
    // object must already be owned by a shared_ptr here, or the pointer is empty and the service
    // does nothing. The clock is held by reference and has to outlive the service.
    loop.addFrameStartService([weak = weak_from_this(), &clock] {
        if (auto sdk = weak.lock()) sdk->advanceTo(clock.time());
    });
}

void SimulatedChannelSdk::setEndApplication(std::function<void()> end) {
    std::lock_guard lock(mutex_);
    endApplication_ = std::move(end);
}

void SimulatedChannelSdk::advanceTo(double frameTime) {
    std::unique_lock lock(mutex_);
    // Time never runs backwards here, so an answer that was due stays due.
    now_ = std::max(now_, frameTime);
    // Numbers this request; the wait below ends once the thread has finished a round for this
    // number or a later one.
    const std::uint64_t ask = ++asked_;
    wake_.notify_one();
    // The thread only posts to a queue, so it answers at once; the bound keeps a wedged thread
    // from stopping the frames.
    if (!answered_.wait_for(lock, std::chrono::seconds(5), [&] { return done_ >= ask || stop_; }))
        Log::error("channel (simulated): the channel's thread did not answer within 5 s");
}

void SimulatedChannelSdk::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Comparing the counters also catches a request made before the thread first got here,
        // whose notification nobody was waiting for.
        wake_.wait(lock, [&] { return stop_ || done_ != asked_; });
        if (stop_) return;
        const std::uint64_t ask = asked_;
        // Repeats until nothing is due, so an account switch with "after" 0, scheduled while the
        // login answer goes out, is still sent in the same round.
        while (postDue()) {
        }
        done_ = ask;
        answered_.notify_all();
    }
}

bool SimulatedChannelSdk::postDue() {
    // Answers stay pending until a listener is set, so an init() made before setListener() loses
    // nothing.
    if (!hasListener_) return false;
    auto queue = listenerQueue_.lock();
    auto due = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.due <= now_; });
    if (due == pending_.end()) return false;
    // The earliest due answer first; equal times in the order they were asked for.
    for (auto it = due; it != pending_.end(); ++it)
        if (it->due <= now_ && (it->due < due->due || (it->due == due->due && it->order < due->order))) due = it;
    Pending p = std::move(*due);
    pending_.erase(due);
    // The switch is timed from the login answer going out, not from the login() call: sent at 12.5
    // with "after" 30, it comes due at 42.5. The flag keeps later logins from scheduling another.
    if (p.operation == "onLoginSuccess" && scenario_.switchAccount && !switchScheduled_) {
        switchScheduled_ = true;
        schedule(now_ + scenario_.switchAccount->after, "onSwitchAccountSuccess",
                 encodeUserInfo(scenario_.switchAccount->user));
    }
    if (!queue) {
        say(p.operation + " not sent: the listener's scene is gone");
        // The answer has been taken out although nobody got it, so this counts as progress and the
        // loop goes on to the next.
        return true;
    }
    say("answers " + p.operation + " to \"" + listenerNode_ + "\"");
    queue->post(listenerNode_, p.operation, std::move(p.argument));
    return true;
}

// The rising order number settles ties between equal due times.
void SimulatedChannelSdk::schedule(double due, std::string operation, std::string argument) {
    pending_.push_back({due, nextOrder_++, std::move(operation), std::move(argument)});
}

std::size_t SimulatedChannelSdk::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void SimulatedChannelSdk::init() {
    say("init; channel type " + std::to_string(scenario_.channelType) +
        (scenario_.exitDialog ? ", with an exit dialog" : ", without an exit dialog"));
    std::lock_guard lock(mutex_);
    if (scenario_.init.error)
        schedule(now_ + scenario_.init.delay, "onInitFailed", encodeErrorInfo({*scenario_.init.error}));
    else
        schedule(now_ + scenario_.init.delay, "onInitSuccess", {});
}

void SimulatedChannelSdk::setListener(ChannelSdkListener& listener) {
    Node* node = listener.node();
    if (!node || !node->scene()) {
        Log::error("channel (simulated): a listener without a node cannot be told anything");
        return;
    }
    say("listener \"" + node->name() + "\"");
    std::lock_guard lock(mutex_);
    // Read when an answer is posted, so a new listener also receives the answers still pending
    // from before.
    listenerNode_ = node->name();
    listenerQueue_ = node->scene()->sharedMessages();
    hasListener_ = true;
}

void SimulatedChannelSdk::login() {
    std::lock_guard lock(mutex_);
    ++logins_;
    Log::info("channel (simulated): login " + std::to_string(logins_));
    // The parser never leaves the list empty, but a scenario built in code may; the index below
    // would then wrap around.
    if (scenario_.logins.empty()) {
        schedule(now_, "onLoginFailed", encodeErrorInfo({"the scenario has no login answer"}));
        return;
    }
    // logins_ counts from 1 and is capped at the list's size: with two answers, logins 1, 2 and 3
    // use entries 0, 1 and 1.
    const auto& a = scenario_.logins[std::min(logins_, scenario_.logins.size()) - 1];
    if (a.error)
        schedule(now_ + a.delay, "onLoginFailed", encodeErrorInfo({*a.error}));
    else
        schedule(now_ + a.delay, "onLoginSuccess", encodeUserInfo(a.user));
}

void SimulatedChannelSdk::logout() {
    say("logout");
    std::lock_guard lock(mutex_);
    if (scenario_.logout.error)
        schedule(now_ + scenario_.logout.delay, "onFailed", "logout: " + *scenario_.logout.error);
    else
        schedule(now_ + scenario_.logout.delay, "onLogoutSuccess", {});
}

void SimulatedChannelSdk::exit() {
    std::lock_guard lock(mutex_);
    if (!scenario_.exitDialog) {
        schedule(now_, "onFailed", "exit: this channel has no exit dialog");
        return;
    }
    // A second call while the dialog is open changes nothing, and no answer is owed until it is
    // confirmed.
    if (dialogOpen_) return;
    dialogOpen_ = true;
    Log::info("channel (simulated): the exit dialog is open: " + std::string(kExitDialogText));
}

bool SimulatedChannelSdk::exitDialogOpen() const {
    std::lock_guard lock(mutex_);
    return dialogOpen_;
}

void SimulatedChannelSdk::confirmExitDialog() {
    std::lock_guard lock(mutex_);
    if (!dialogOpen_) return;
    // Cleared at once, so confirming twice brings a single onExitSuccess.
    dialogOpen_ = false;
    Log::info("channel (simulated): the exit dialog is confirmed");
    schedule(now_ + scenario_.exit.delay, "onExitSuccess", {});
}

void SimulatedChannelSdk::cancelExitDialog() {
    std::lock_guard lock(mutex_);
    if (!dialogOpen_) return;
    dialogOpen_ = false;
    Log::info("channel (simulated): the exit dialog is closed; the game goes on");
}

void SimulatedChannelSdk::exitGame() {
    say("exit game: the application ends");
    std::function<void()> end;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called after it, so the function may call back into this
        // object without waiting on a mutex its own thread holds.
        end = endApplication_;
    }
    if (end) end();
}

// Shared by the role reports; both outcomes carry plain text that begins with the report's name,
// not a JSON record.
void SimulatedChannelSdk::report(const char* what, const ChannelRoleData& role) {
    say(std::string(what) + " report for role \"" + role.gameRoleName + "\"");
    std::lock_guard lock(mutex_);
    if (scenario_.reports.error)
        schedule(now_ + scenario_.reports.delay, "onFailed", std::string(what) + ": " + *scenario_.reports.error);
    else
        schedule(now_ + scenario_.reports.delay, "onSucceed", std::string(what) + " reported");
}

}  // namespace hm
