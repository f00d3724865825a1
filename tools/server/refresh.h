// `refresh`: renews the signed index of a tree without publishing anything: a higher serial and a
// new expiry over the lists as they lie, once they are found in step with the present index (a
// list changed outside publish and pack is refused, not signed over).
#pragma once

#include <cstdint>
#include <string>

#include "tools/server/publish.h"

namespace hm {

struct RefreshOptions {
    std::string tree;
    std::string keyFile;
    std::int64_t indexLifetime = kDefaultIndexLifetime;
};

// Throws PublishRefused when the index must not be renewed.
PublishPlan planRefresh(const RefreshOptions& options);

}  // namespace hm
