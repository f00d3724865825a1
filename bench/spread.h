// The median of a benchmark's rounds with the lowest and the highest, which is how every
// benchmark here states a figure.
#pragma once

#include <algorithm>
#include <vector>

namespace hm::bench {

struct Spread {
    double median, low, high;
};

inline Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace hm::bench
