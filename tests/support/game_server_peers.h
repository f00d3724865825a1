// A gate and a connector on 127.0.0.1 for script-level session tests: the gate names the
// connector, the connector answers with the test's handler (the echo of the route and "t" unless
// given), and the client's gateway points at the gate while the peers live.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "network/network.h"
#include "support/pomelo_peer.h"

namespace hm::test {

struct GameServerPeers {
    PomeloPeer gate, connector;
    explicit GameServerPeers(PomeloPeer::Handler answer = echo) {
        gate.answer([this](const std::string&, const nlohmann::json&) {
            return nlohmann::json{{"code", 200}, {"host", "127.0.0.1"}, {"port", connector.port()}};
        });
        connector.answer(std::move(answer));
        Network::_Gateway_Host = "127.0.0.1";
        Network::_Gateway_Port = gate.port();
    }
    ~GameServerPeers() { Network::_Gateway_Port = 14011; }
    GameServerPeers(const GameServerPeers&) = delete;
    GameServerPeers& operator=(const GameServerPeers&) = delete;

    static nlohmann::json echo(const std::string& route, const nlohmann::json& body) {
        return nlohmann::json{{"code", 200}, {"route", route}, {"t", body.value("t", "")}};
    }
};

}  // namespace hm::test
