// The Network component: the main-thread dispatcher and the bounded worker front (this file's
// first half), and the game-server session (arriving beside it). Its public static members are
// entry points for the script module.
//
// Dispatcher: any thread queues a parameterless action, to run in the main thread's next pass
// or once a delay in seconds of frame time is over; the pass runs once per frame while the
// component is active. Worker front: RunAsync runs an action on the platform's thread pool with
// at most maxThreads of them in flight; a caller that finds the cap reached waits, polling every
// millisecond. A worker action's exception is swallowed; an action of the pass that throws ends
// the pass, and the frame loop logs it.
#pragma once

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "network/pomelo/pomelo_client.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"

namespace hm {

struct DelayedQueueItem {
    float time = 0;  // frame time at or after which the item is due
    std::function<void()> action;
};

class Network : public Component {
public:
    using Action = std::function<void()>;

    // The single Network component; null before the start scene has created it.
    static std::atomic<Network*> _instance;
    // Cap on worker actions in flight; the script module may change it.
    static std::atomic<int> maxThreads;

    // Any thread. Throw std::logic_error when no Network component exists.
    static void QueueOnMainThread(Action action);
    static void QueueOnMainThread(Action action, float time);
    // Any thread; may wait while the cap is reached. The handle is always empty.
    static std::thread* RunAsync(Action a);

    // Worker actions queued and not yet finished.
    static int runningWorkers() { return numThreads.load(); }

    // For tests: entries waiting in the two queues.
    std::size_t queuedActionCount();
    std::size_t delayedCount();

    // --- the game-server session ---
    // A response or push body: its text as the module reads it, or (converting) its JSON value.
    using JsonCallback = std::function<void(const pomelo::JsonBody&)>;
    using ConnectCallback = std::function<void(int code, const std::string& text)>;
    using StateCallback = std::function<void(int state)>;

    // The gateway: a numeric IPv4 address (a setting: compiled in as HM_GATEWAY_HOST, open to a
    // command-line override) and its port, 14011 (tests point it at a port of their own).
    static std::string _Gateway_Host;
    static int _Gateway_Port;

    pomelo::PomeloClient _client;
    static std::atomic<bool> isConnected;
    static std::string _v_acc, _v_pas;
    static std::string _sdk_channelId, _sdk_ChannelUserId, _sdk_token, _sdk_UserName, _sdk_DeviceId;

    void _eventClient(StateCallback cb);
    // Return once the gateway's TCP connection attempt is over.
    void ConnServer(ConnectCallback cb);
    void Reconnect(ConnectCallback cb);
    // Throw std::logic_error before any connect flow has initialised the client.
    void _requestData(const std::string& route, JsonCallback cb);
    void _requestData(const std::string& route, const nlohmann::json& msg, JsonCallback cb);
    // A message read from JSON text (the module's) goes out as it was read. A template only so
    // that a braced value, {{"key", 1}}, still means the JSON object above.
    template <std::same_as<pomelo::JsonBody> Body>
    void _requestData(const std::string& route, const Body& msg, JsonCallback cb) {
        requestOnMainThread(route, msg, std::move(cb), nullptr);
    }
    // The same, and `unanswered` runs on the main thread instead when the request will get no
    // answer: the connection ended (or had ended) before it, which drops its pending requests.
    // For a caller that waits on the answer and must not wait for ever.
    void requestOrEnd(const std::string& route, const pomelo::JsonBody& msg, JsonCallback cb, Action unanswered) {
        requestOnMainThread(route, msg, std::move(cb), std::move(unanswered));
    }
    void _onClient(const std::string& route, JsonCallback cb);
    static void SaveAccount(const std::string& acc, const std::string& pas);
    void CloseWaitUI();
    void _quitClient();
    // Why the session's last connection ended or its last attempt failed ("" before any): a
    // kick with the server's reason, a close, silence, a protocol fault, a refusal with its code.
    std::string lastDropCause() const { return _client.lastDropCause(); }

    // Whether the session waits for the game server (a connect, a handshake, an unanswered
    // request) or has a result on its way to the main thread: a loop on a fast virtual clock
    // gives the sockets real time while this holds.
    bool sessionAwaitsServer();

    // The waiting indicator of the session, under "UIManage" beside the Network node.
    Node* waitIndicator() const { return waitObj.get(); }

protected:
    void onCreate() override;
    void onFrame() override;  // the pass
    void onDestroy() override;
    void onQuit() override;

private:
    // The four lists of one component. A destroyed component's lists are retired, not freed,
    // so that a producer thread that found them just before the destruction appends safely to
    // lists nobody runs any more.
    // The producers' lock and list share a cache line of their own, away from what the main
    // thread writes during the pass.
    struct Queues {
        alignas(64) std::mutex actionsLock;
        std::vector<Action> _actions;
        alignas(64) std::mutex delayedLock;
        std::vector<DelayedQueueItem> _delayed;
        std::atomic<std::size_t> delayedQueued{0};  // lets the pass skip an empty delayed list
        alignas(64) std::vector<Action> _currentActions;  // main thread only
        std::vector<DelayedQueueItem> _currentDelayed;  // main thread only
        const class FrameClock* clock = nullptr;
    };
    static Queues& queuesOrThrow(const char* operation);
    static void RunAction(const Action& action);

    void OpenWaitUI(const std::string& str);
    void connectFlow(ConnectCallback cb, bool reconnect);
    // For a nlohmann value or a JsonBody (both instantiated in the source file).
    template <class Body>
    void requestOnMainThread(const std::string& route, const Body& msg, JsonCallback cb, Action unanswered);
    friend struct NetworkSessionAccess;  // tests open the indicator

    Ref<Node> waitObj;

    static std::atomic<Queues*> queues_;
    static std::vector<std::unique_ptr<Queues>> allQueues_;  // main thread only
    static std::atomic<int> numThreads;
    Queues* mine_ = nullptr;
};

}  // namespace hm
