// HTTP transfers and materials for the script module, twin of managed/HostApi/Transfers.cs: a GET
// that script code starts and holds by number (done, text, bytes, error and its flags, release),
// which an iterator may yield to wait until it has finished, and whether a material exists.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <map>
#include <memory>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/resources/resources.h"
#include "platform/transfer/http_transfer.h"
#include "scripthost/script_task.h"

namespace hm {

using bindings::bind;

namespace {

std::map<std::int64_t, std::shared_ptr<HttpTransfer>>& transfers() {
    static std::map<std::int64_t, std::shared_ptr<HttpTransfer>> all;
    return all;
}
HttpTransfer* transfer(std::int64_t id) {
    auto it = transfers().find(id);
    return it == transfers().end() ? nullptr : it->second.get();
}
std::int64_t Transfer_Start(MonoString* address) {
    static std::int64_t next = 1;
    transfers()[next] = HttpTransfer::Get(scriptText(address));
    return next++;
}
MonoBoolean Transfer_Done(std::int64_t id) {
    auto* t = transfer(id);
    return !t || t->isDone();
}
MonoString* Transfer_Text(std::int64_t id) {
    auto* t = transfer(id);
    return newScriptText(t ? t->text() : "");
}
MonoArray* Transfer_Bytes(std::int64_t id) {
    auto* t = transfer(id);
    std::size_t n = t ? t->size() : 0;
    MonoArray* a = mono_array_new(mono_domain_get(), mono_get_byte_class(), n);
    if (n) std::memcpy(mono_array_addr(a, char, 0), t->text().data(), n);
    return a;
}
MonoString* Transfer_Error(std::int64_t id) {
    auto* t = transfer(id);
    return newScriptText(t ? t->error() : "the transfer was released");
}
MonoBoolean Transfer_Flag(std::int64_t id, int which) {
    auto* t = transfer(id);
    if (!t) return which == 1;
    return which == 0 ? t->isHttpError() : t->isNetworkError();
}
void Transfer_Free(std::int64_t id) {
    if (auto* t = transfer(id)) t->release();
    transfers().erase(id);
}

// A yielded transfer holds the task until it has finished (or been released).
std::function<bool()> untilTransferDone(MonoObject* yielded) {
    std::int64_t id = 0;
    mono_field_get_value(yielded, mono_class_get_field_from_name(mono_object_get_class(yielded), "id"), &id);
    return [id] { return Transfer_Done(id) != 0; };
}

MonoBoolean Material_Exists(MonoString* name) { return resources().loadMaterial(scriptText(name)) != nullptr; }

}  // namespace

void installTransferBindings() {
    addYieldWait("HttpTransfer", &untilTransferDone);
    bind<Transfer_Start>("HttpTransfer::Start");
    bind<Transfer_Done>("HttpTransfer::Done");
    bind<Transfer_Text>("HttpTransfer::Text");
    bind<Transfer_Bytes>("HttpTransfer::Bytes");
    bind<Transfer_Error>("HttpTransfer::Error");
    bind<Transfer_Flag>("HttpTransfer::Flag");
    bind<Transfer_Free>("HttpTransfer::Free");
    bind<Material_Exists>("Material::Exists");
}

}  // namespace hm
