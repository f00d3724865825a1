// The signed index part of `check`: the tree's index as a verifying phone judges it (missing, too
// large, badly signed, expired or expiring within a week) and whether it is in step with the
// lists it must name (each one's text the index gives, nothing named that is not there, no list
// still given two texts by the passing index of a publish that did not finish).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/server/check_report.h"

namespace hm {

class TreeSource;

// Adds the findings; nothing when `trustedKey` is empty (phones that verify nothing read no index).
void checkTreeIndex(TreeSource& source, const std::string& trustedKey, std::int64_t now, std::vector<Finding>& findings);

}  // namespace hm
