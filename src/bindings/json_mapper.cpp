// The JSON mapper of managed/HostApi/JsonMapper.cs for the script module: a JSON text read into an
// object of a script class, once the module loading has redirected the mapper to script classes.
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>
#include <string>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "scripthost/json_mapper.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

MonoObject* Json_ToObjectOf(MonoReflectionType* type, MonoString* json) {
    const auto& redirections = dom().registrations.redirections;
    if (std::find(redirections.begin(), redirections.end(), "JsonMapper.ToObject") == redirections.end()) {
        raiseIntoScript("InvalidOperationException", "the JSON mapper is not redirected for script classes");
        return nullptr;
    }
    if (!type) {
        raiseIntoScript("NullReferenceException", "JsonMapper.ToObject: no type");
        return nullptr;
    }
    std::string error;
    MonoObject* obj = jsonToObject(dom(), mono_class_from_mono_type(mono_reflection_type_get_type(type)),
                                   scriptText(json), error);
    if (!obj) raiseIntoScript("InvalidOperationException", "JsonMapper.ToObject: " + error);
    return obj;
}

}  // namespace

void installJsonMapperBindings() { bind<Json_ToObjectOf>("JsonMapper::ToObjectOf"); }

}  // namespace hm
