/*
 * Builds the runtime exception that matches a kind name and leaves it pending on the calling
 * thread.
 */
#include "scripthost/raise_into_script.h"

#include <mono/metadata/exception.h>

#include "platform/system/log.h"

namespace hm {

void raiseIntoScript(const char* kind, const std::string& message) {
    MonoException* e = nullptr;
    const std::string k = kind;
    if (k == "NullReferenceException")
        e = mono_get_exception_null_reference();
    else if (k == "ArgumentException")
        e = mono_get_exception_argument(nullptr, message.c_str());
    else
        e = mono_get_exception_invalid_operation(message.c_str());
    if (k == "NullReferenceException") Log::error("script host: " + message);
    // With overwrite false, an exception that is already pending stays and this one is dropped.
    mono_runtime_set_pending_exception(e, false);
}

}  // namespace hm
