// What a script runtime domain has been told about the host before the module's code runs: the
// cross-binding adaptors (which host bases script classes may derive from), the delegate shapes
// a script method may be handed to the host as, the converters to the host's delegate types and
// the redirections. Host calls that take a delegate or an adaptor check them, so a module that
// needs a shape nobody registered gets an error naming the shape.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hm {

struct ScriptRegistrations {
    std::vector<std::string> adaptors;
    std::vector<std::string> shapes;                    // "callback(bool)", "function(string,string)->int"
    std::map<std::string, std::string> converters;      // host delegate type -> its source shape
    std::vector<std::string> redirections;
    std::vector<std::string> order;                     // every registration, in the order made

    void adaptor(const std::string& name);
    void callback(const std::string& args);             // shape "callback(<args>)"
    void function(const std::string& args, const std::string& result);
    void converter(const std::string& target, const std::string& sourceShape);
    void redirection(const std::string& name);

    bool hasAdaptor(const std::string& name) const;
    bool hasShape(const std::string& shape) const;
    // A converter for the host delegate type whose source shape is known (or needs none).
    bool converts(const std::string& target) const;
};

}  // namespace hm
