// The JSON mapper behind the host API's JsonMapper: JSON text (parsed here, once, with
// nlohmann-json) into a new object of a managed class, field by field.
#pragma once

#include <string>

typedef struct _MonoObject MonoObject;
typedef struct _MonoClass MonoClass;

namespace hm {

class ScriptDomain;

// A new object of the class filled from the JSON object text. Returns null with the reason in
// `error` when the text is not a JSON object or a value does not fit its field.
MonoObject* jsonToObject(ScriptDomain& domain, MonoClass* klass, const std::string& json, std::string& error);

}  // namespace hm
