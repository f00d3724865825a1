// A world for the game-server session's tests: the virtual-clock world with a Network node on
// the start scene's shape (a parent that also has "UIManage"), and a recorder of connect results.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/network.h"
#include "platform/resources/resources.h"
#include "support/pomelo_peer.h"
#include "support/world.h"
#include "ui/panels/panel_types.h"

namespace hm::test {

struct SessionWorld {
    World w;
    Network* net = nullptr;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool markThreads = false;  // results end in " @main" or " @client"

    SessionWorld() {
        registerPanelComponentTypes(ComponentRegistry::global());
        resources().setPackageFolder(HM_SOURCE_DIR "/assets");
        Node* root = w.scene.createNode("Root");
        root->createChild("UIManage");
        net = root->createChild("Network")->addComponent<Network>();
    }

    Network::ConnectCallback record() {
        return [this](int code, const std::string& text) {
            std::string line = std::to_string(code) + " " + text;
            if (markThreads) line += std::this_thread::get_id() == mainThread ? " @main" : " @client";
            std::lock_guard lock(mutex_);
            results_.push_back(line);
        };
    }
    std::vector<std::string> got() {
        std::lock_guard lock(mutex_);
        return results_;
    }
    void forget() {
        std::lock_guard lock(mutex_);
        results_.clear();
    }
    // Frames on the virtual clock while the network threads work in real time.
    bool until(const std::function<bool()>& done, double seconds = 10) {
        return eventually(
            [&] {
                w.frame();
                return done();
            },
            seconds);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> results_;
};

}  // namespace hm::test
