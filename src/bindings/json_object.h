// The session's message bodies as the script module's JsonObject (twin of
// managed/HostApi/JsonObject.cs): the managed object holds a handle to the body, and each field
// read asks the host for that field alone, from the body's one read.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

namespace hm {

class ScriptDomain;
namespace pomelo {
class JsonBody;
}

// A new JsonObject for the body; its text becomes a managed string only when script code asks.
// On the main thread only, as the bodies held for script code are: null on any other.
MonoObject* newJsonObject(ScriptDomain& domain, const pomelo::JsonBody& body);

// How many bodies managed JsonObjects hold now (the objects inside a body share its hold): each is
// let go once its object is gone. On the main thread only (0 on any other).
std::size_t heldJsonObjects();

// A script's JSON text as a value. A text nested deeper than a message may be counts as no JSON
// (discarded): writing any part of it out again recurses once per level and would overflow the
// stack.
nlohmann::json scriptJson(MonoString* json);

}  // namespace hm
