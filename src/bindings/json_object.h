// The session's message bodies as the script module's JsonObject (twin of
// managed/HostApi/JsonObject.cs): the managed object holds the body's one read, in the runtime's
// heap, and each field read asks the host for that field alone, from that read.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

namespace hm {

class ScriptDomain;
namespace pomelo {
class JsonBody;
}

// A new JsonObject for the body; its text becomes a managed string only when script code asks.
// The object holds a copy of what the body's read kept, which the runtime's collector lets go of
// with it: nothing of the body stays held for it. On the main thread only: null on any other.
MonoObject* newJsonObject(ScriptDomain& domain, const pomelo::JsonBody& body);

// How many large bodies' reads the host holds for the module's objects now (each is let go some
// time after its objects are gone). On the main thread only (0 on any other).
std::size_t heldLargeReads();

// A script's JSON text as a value. A text nested deeper than a message may be counts as no JSON
// (discarded): writing any part of it out again recurses once per level and would overflow the
// stack.
nlohmann::json scriptJson(MonoString* json);

}  // namespace hm
