/*
 * Records what a domain was told about the host as plain text, and answers lookups by exact
 * comparison. Each registration also goes into one shared log that keeps the order made.
 */
#include "scripthost/script_registrations.h"

#include <algorithm>

namespace hm {

void ScriptRegistrations::adaptor(const std::string& name) {
    adaptors.push_back(name);
    order.push_back("adaptor " + name);
}

void ScriptRegistrations::callback(const std::string& args) {
    // "bool" gives "callback(bool)"; a lookup must spell it identically, spaces included.
    shapes.push_back("callback(" + args + ")");
    order.push_back(shapes.back());
}

void ScriptRegistrations::function(const std::string& args, const std::string& result) {
    shapes.push_back("function(" + args + ")->" + result);
    order.push_back(shapes.back());
}

void ScriptRegistrations::converter(const std::string& target, const std::string& sourceShape) {
    // A repeated target replaces its earlier shape, yet the order log gains another entry.
    converters[target] = sourceShape;
    order.push_back("converter " + target);
}

void ScriptRegistrations::redirection(const std::string& name) {
    redirections.push_back(name);
    order.push_back("redirection " + name);
}

bool ScriptRegistrations::hasAdaptor(const std::string& name) const {
    return std::find(adaptors.begin(), adaptors.end(), name) != adaptors.end();
}

bool ScriptRegistrations::hasShape(const std::string& shape) const {
    // The shape without arguments counts as known without being registered.
    return shape == "callback()" || std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
}

bool ScriptRegistrations::converts(const std::string& target) const {
    auto it = converters.find(target);
    // The source shape is looked up now, so it may be registered after the converter.
    return it != converters.end() && hasShape(it->second);
}

}  // namespace hm
