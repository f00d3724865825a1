// The module's JsonObject over the real bindings: a body decoded by the session codec is read
// once, however many fields script code reads from it (objects inside it included), and each read
// gives what a parse of the whole text gave; an object made from text in script code is read once
// too; and what the module's objects read from lives in the runtime's heap and goes with them.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <memory>
#include <thread>

#include "bindings/call_bindings.h"
#include "bindings/json_object.h"
#include "network/pomelo/json_text.h"
#include "network/pomelo/session_codec.h"
#include "scripthost/host_objects.h"
#include "scripthost/script_runtime.h"

namespace hm {
namespace {

struct JsonReads : ::testing::Test {
    ScriptDomain domain;
    MonoClass* reads = nullptr;

    void SetUp() override {
        installCallBindings();
        MonoAssembly* a = mono_domain_assembly_open(domain.raw(), HM_TEST_MODULES_DIR "/JsonReads/Hollowmere_HotFix.dll");
        ASSERT_NE(a, nullptr);
        reads = mono_class_from_name(mono_assembly_get_image(a), "Hollowmere_HotFix.Game", "Reads");
        ASSERT_NE(reads, nullptr);
    }
    MonoObject* call(const char* method, void* arg) {
        MonoMethod* m = mono_class_get_method_from_name(reads, method, arg ? 1 : 0);
        void* args[] = {arg};
        MonoObject* exception = nullptr;
        MonoObject* out = mono_runtime_invoke(m, nullptr, arg ? args : nullptr, &exception);
        EXPECT_EQ(exception, nullptr) << (exception ? ScriptDomain::describe(exception) : "");
        return out;
    }
    std::string text(MonoObject* s) { return scriptText(reinterpret_cast<MonoString*>(s)); }
};

const char* kBody =
    R"({ "code": 200, "msg": "o\u0000k", "name": "a\ud800b", "data": {"name": "凌霜", "level": 34, "inner": {"deep": "x"}},)"
    R"( "list": ["p", 1, {"k": 2}], "dup": 1, "dup": 2, "big": 1766500000123, "neg": -5, "f": 1.50, "o": {"b": 1, "a": 2} })";

// Field by field: a NUL and a lone surrogate (U+FFFD) inside strings, the last of repeated keys,
// integers cut to 32 bits as before, texts of structured values as before (keys in order).
const char* kReads =
    "o\\0k ~ a\xEF\xBF\xBD" "b ~ 3 ~ 200 ~ 凌霜 ~ 34 ~ x ~ p|1|{\"k\":2} ~ 2 ~ 1268441467 ~ -5 ~ 0 ~ 1.5 ~ "
    "{\"a\":2,\"b\":1} ~ (null) ~ True ~ True ~ True ~ 0 ~ {\"inner\":{\"deep\":\"x\"},\"level\":34,\"name\":\"凌霜\"} ~ "
    "{\"deep\":\"x\"}";

TEST_F(JsonReads, ABodyIsReadOnceHoweverManyFieldsTheModuleReads) {
    pomelo::SessionCodec codec;
    pomelo::JsonBody body;
    std::string error;
    std::uint64_t before = pomelo::jsonTextsRead();
    ASSERT_TRUE(codec.decodeBody("onInfo", kBody, body, error)) << error;
    MonoObject* obj = newJsonObject(domain, body);
    EXPECT_EQ(text(call("Read", obj)), kReads);
    EXPECT_EQ(text(call("Read", obj)), kReads);
    EXPECT_EQ(pomelo::jsonTextsRead(), before + 1);
    // Its text, the server's less whitespace, becomes a managed string only when asked for.
    EXPECT_EQ(text(call("Text", obj)), body.text());
    EXPECT_NE(body.text().find(R"("name":"a\ufffdb")"), std::string::npos);

    // The same from text made in script code: read at the first field read, once.
    before = pomelo::jsonTextsRead();
    EXPECT_EQ(text(call("FromText", mono_string_new(domain.raw(), kBody))), kReads);
    EXPECT_EQ(pomelo::jsonTextsRead(), before + 1);
}

// The objects inside a body that script code reaches share its read, and one kept keeps that read
// after the body's own object is dropped; the host holds nothing of the body for them.
TEST_F(JsonReads, ObjectsInsideABodyShareItsRead) {
    pomelo::SessionCodec codec;
    pomelo::JsonBody body;
    std::string error;
    ASSERT_TRUE(codec.decodeBody("onInfo", kBody, body, error)) << error;
    std::weak_ptr<const void> hostSide = body.keep();
    MonoObject* sum = call("Reach", newJsonObject(domain, body));
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(sum)), 1000);
    body = pomelo::JsonBody();
    EXPECT_TRUE(hostSide.expired());
    call("Collect", nullptr);
    EXPECT_EQ(text(call("Kept", nullptr)), R"(x {"deep":"x"})");
}

// A large body's read stays in the host, under a ticket its objects share: it reads the same, an
// object inside it kept keeps it, and the reads of dropped objects are let go of as more arrive.
TEST_F(JsonReads, ALargeBodyReadsTheSameAndGoesWithItsObjects) {
    std::string large = std::string(kBody);
    std::string pad = R"( "pad": [0)";
    for (int i = 1; i < 3000; ++i) pad += "," + std::to_string(i);
    large.insert(1, pad + "],");
    pomelo::SessionCodec codec;
    pomelo::JsonBody body;
    std::string error;
    ASSERT_TRUE(codec.decodeBody("onInfo", large, body, error)) << error;
    std::size_t before = heldLargeReads();
    MonoObject* obj = newJsonObject(domain, body);
    EXPECT_EQ(heldLargeReads(), before + 1);
    EXPECT_EQ(text(call("Read", obj)), kReads);
    EXPECT_EQ(text(call("Text", obj)), body.text());
    call("Reach", obj);
    obj = nullptr;
    for (int i = 0; i < 2000; ++i) newJsonObject(domain, body);
    EXPECT_LT(heldLargeReads(), before + 1000);
    EXPECT_EQ(text(call("Kept", nullptr)), R"(x {"deep":"x"})");
}

// The objects are made on the main thread only: another thread gets none.
TEST_F(JsonReads, NoObjectForABodyOffTheMainThread) {
    MonoObject* made = reinterpret_cast<MonoObject*>(1);
    std::thread other([&] { made = newJsonObject(domain, pomelo::JsonBody()); });
    other.join();
    EXPECT_EQ(made, nullptr);
}

// Reads of objects script code dropped are collected with them: the heap does not keep 20,000 of
// them (about 3 MiB).
TEST_F(JsonReads, ObjectsDroppedByScriptCodeLetGoOfTheirReads) {
    call("Collect", nullptr);
    std::int64_t before = mono_gc_get_used_size();
    int n = 20000;
    MonoObject* sum = call("Churn", &n);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(sum)), n * (n - 1) / 2);
    call("Collect", nullptr);
    EXPECT_LT(mono_gc_get_used_size() - before, 1 << 20);
}

}  // namespace
}  // namespace hm
