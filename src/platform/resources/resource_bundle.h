// A resource bundle: a named set of resources loaded from a file of the data folder. The job
// queue hands loaded bundles to callbacks of this shape.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace hm {

struct ResourceBundle {
    std::string name;
    std::string path;
};

using BundleCallback = std::function<void(std::shared_ptr<ResourceBundle>)>;

}  // namespace hm
