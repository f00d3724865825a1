// The game-server session of the Network component: the two-stage connect through the gateway
// and the connector, requests, push subscriptions, the report of connection drops, the shared
// login values and the session's waiting indicator. Results reach the main thread through the
// dispatcher, each with its own hop through the worker pool; the session's progress is also
// reported as session events (session_events.h).
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "network/network.h"
#include "network/session_events.h"
#include "platform/resources/resources.h"
#include "platform/scene/node.h"
#include "platform/system/log.h"
#include "ui/panels/wait_ui.h"

#ifndef HM_GATEWAY_HOST
#define HM_GATEWAY_HOST "127.0.0.1"
#endif

namespace hm {

std::string Network::_Gateway_Host = HM_GATEWAY_HOST;
int Network::_Gateway_Port = 14011;
std::atomic<bool> Network::isConnected{false};
std::string Network::_v_acc, Network::_v_pas;
std::string Network::_sdk_channelId, Network::_sdk_ChannelUserId, Network::_sdk_token, Network::_sdk_UserName,
    Network::_sdk_DeviceId;

namespace {

const char* kConnecting = "正在连接服务器...";
const char* kConnected = "连接服务器成功...";
const char* kRefused = "连接服务器失败...";

// "code" as an integer; missing, of another type or out of range: not 200.
int codeOf(const nlohmann::json& reply) {
    if (!reply.is_object()) return 0;
    auto it = reply.find("code");
    if (it == reply.end() || !it->is_number_integer()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>() == 200 ? 200 : 0;
    auto v = it->get<std::int64_t>();
    return v == 200 ? 200 : 0;
}

// An answer's "code" for the session's watchers; 0 when it has none or it is out of range.
int answerCode(const nlohmann::json& reply) {
    if (!reply.is_object()) return 0;
    auto it = reply.find("code");
    if (it == reply.end() || !it->is_number_integer()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>() <= 1u << 30 ? static_cast<int>(it->get<std::uint64_t>()) : 0;
    auto v = it->get<std::int64_t>();
    return v >= -(1 << 30) && v <= 1 << 30 ? static_cast<int>(v) : 0;
}

// A result for the main thread, after a hop through the worker pool.
// Dropped when the Network component it comes from is gone by then: a hop still under way when
// the component is destroyed would otherwise reach the next component's queue and call back
// into the one destroyed.
void toMainThread(const Ref<Network>& from, std::function<void()> action) {
    Network::RunAsync([from, action = std::move(action)] {
        Network::QueueOnMainThread([from, action] {
            if (from.get()) action();
        });
    });
}

}  // namespace

// Tells the main thread that a request gets no answer. The request's response callback holds
// it; the callback is dropped without a call when its connection ends (or had ended before the
// request went out), and the last copy's end posts `unanswered`. An answer disarms it first.
struct UnansweredRequest {
    Ref<Network> from;
    Network::Action unanswered;
    std::atomic<bool> answered{false};
    UnansweredRequest(Ref<Network> f, Network::Action u) : from(std::move(f)), unanswered(std::move(u)) {}
    UnansweredRequest(const UnansweredRequest&) = delete;
    UnansweredRequest& operator=(const UnansweredRequest&) = delete;
    ~UnansweredRequest() {
        if (answered.load() || !from.get()) return;
        try {
            toMainThread(from, std::move(unanswered));
        } catch (...) {  // the session's end must go on even if the note cannot be posted
        }
    }
};

void Network::_eventClient(StateCallback cb) {
    Ref<Network> self(this);
    _client.onStateChanged([this, self, cb](pomelo::PomeloClient::State s) {
        int state = static_cast<int>(s);
        if ((state == 3 || state == 4 || state == 5) && isConnected.exchange(false)) {
            std::string cause = _client.lastDropCause();
            Log::info(cause.empty() ? std::string("断开链接") : "断开链接: " + cause);
            toMainThread(self, [this, cb, state] {
                _client.disconnect();
                if (cb) cb(state);
            });
        }
    });
}

void Network::ConnServer(ConnectCallback cb) { connectFlow(std::move(cb), false); }

void Network::Reconnect(ConnectCallback cb) { connectFlow(std::move(cb), true); }

void Network::connectFlow(ConnectCallback cb, bool reconnect) {
    // The gateway.
    Ref<Network> self(this);
    _client.initialise(_Gateway_Host, _Gateway_Port, [this, self, cb, reconnect] {
        // Gateway connected (client thread).
        if (cb) cb(0, kConnecting);
        isConnected = false;
        _client.connect([this, self, cb, reconnect](const nlohmann::json&) {
            // Gateway handshake done.
            _client.request("gate.entry.enter", nlohmann::json::object(), [this, self, cb, reconnect](const nlohmann::json& r) {
                // The gateway names the connector.
                if (codeOf(r) != 200) return;
                _client.disconnect();
                // A value of another type counts as missing: the connect then fails as for no value.
                std::string host;
                if (auto h = r.find("host"); h != r.end() && h->is_string()) host = h->get<std::string>();
                int port = 0;
                if (auto p = r.find("port"); p != r.end() && p->is_number_integer()) {
                    auto wide = p->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(p->get<std::uint64_t>(), 1u << 20))
                                                        : p->get<std::int64_t>();
                    if (wide > 0 && wide <= 65535) port = static_cast<int>(wide);
                }
                SessionEvents::emit({SessionEvent::Kind::ConnectorNamed, "gate.entry.enter"});
                Log::info("Network: the gateway names the connector " + host + ":" + std::to_string(port));
                _client.initialise(host, port, [this, self, cb, reconnect] {
                    // Connector connected.
                    isConnected = true;
                    _client.connect([this, self, cb, reconnect](const nlohmann::json&) {
                        // Connector handshake done.
                        _client.request("connector.entry.enter", nlohmann::json::object(),
                                        [this, self, cb, reconnect](const nlohmann::json& entry) {
                                            // The entry's outcome.
                                            bool ok = codeOf(entry) == 200;
                                            if (reconnect) {
                                                if (ok) SessionEvents::emit({SessionEvent::Kind::Entered, "connector.entry.enter"});
                                                if (cb) cb(ok ? 1 : -1, ok ? kConnected : kRefused);
                                                return;
                                            }
                                            toMainThread(self, [this, cb, ok] {
                                                // Main thread.
                                                if (ok) {
                                                    CloseWaitUI();
                                                    SessionEvents::emit({SessionEvent::Kind::Entered, "connector.entry.enter"});
                                                }
                                                if (cb) cb(ok ? 1 : -1, ok ? kConnected : kRefused);
                                            });
                                        });
                    });
                });
            });
        });
    });
}

void Network::_requestData(const std::string& route, JsonCallback cb) {
    _requestData(route, nlohmann::json::object(), std::move(cb));
}

// The response goes to the callback on the main thread.
template <class Body>
void Network::requestOnMainThread(const std::string& route, const Body& msg, JsonCallback cb, Action unanswered) {
    Ref<Network> self(this);
    std::shared_ptr<UnansweredRequest> guard;
    if (unanswered) guard = std::make_shared<UnansweredRequest>(self, std::move(unanswered));
    SessionEvents::emit({SessionEvent::Kind::RequestSent, route});
    try {
        _client.request(route, msg, [self, route, cb, guard](const pomelo::JsonBody& body) {
            if (guard) guard->answered = true;
            toMainThread(self, [route, cb, body] {
                // The code is read only for a watcher: the module reads the body itself.
                if (SessionEvents::watched())
                    SessionEvents::emit({SessionEvent::Kind::Answered, route, answerCode(body.value())});
                if (cb) cb(body);
            });
        });
    } catch (...) {
        // A request refused at once is the caller's error, not an unanswered one.
        if (guard) guard->answered = true;
        throw;
    }
}

void Network::_requestData(const std::string& route, const nlohmann::json& msg, JsonCallback cb) {
    requestOnMainThread(route, msg, std::move(cb), nullptr);
}

template void Network::requestOnMainThread(const std::string&, const pomelo::JsonBody&, JsonCallback, Action);

void Network::_onClient(const std::string& route, JsonCallback cb) {
    Ref<Network> self(this);
    _client.subscribe(route, [self, route, cb](const pomelo::JsonBody& body) {
        toMainThread(self, [route, cb, body] {
            SessionEvents::emit({SessionEvent::Kind::Pushed, route});
            if (cb) cb(body);
        });
    });
}

void Network::SaveAccount(const std::string& acc, const std::string& pas) {
    _v_acc = acc;
    _v_pas = pas;
}

void Network::OpenWaitUI(const std::string& str) {
    if (!waitObj) {
        Node* parent = node()->parent();
        Node* manage = parent ? parent->findChild("UIManage") : nullptr;
        if (!manage) {
            Log::error("Network: no node \"UIManage\" beside the Network node for the waiting indicator");
            return;
        }
        try {
            waitObj = resources().instantiate("Prefab/WaitUI", manage);
        } catch (const std::exception& e) {
            Log::error(std::string("Network: cannot show the waiting indicator: ") + e.what());
            return;
        }
    }
    if (auto* w = waitObj->getComponent<WaitUI>()) w->InitUI(str);
}

void Network::CloseWaitUI() {
    if (Node* n = waitObj.get()) n->destroy();
    waitObj.reset();
}

bool Network::sessionAwaitsServer() {
    return _client.awaitingServer() || runningWorkers() > 0 || (mine_ && queuedActionCount() > 0);
}

void Network::_quitClient() { _client.disconnect(); }

void Network::onQuit() {
    Log::info("关闭网络");
    _client.disconnect();
}

}  // namespace hm
