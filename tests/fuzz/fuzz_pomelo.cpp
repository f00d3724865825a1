// Fuzz target: bytes from a game server, through the package reader, the message decoder (with
// and without a route dictionary), the handshake and kick parsers, and the body reader of the
// session codec, checked against nlohmann-json: it must refuse what nlohmann-json refuses, pass
// on a text that nlohmann-json reads as the same value, and write values as dump() does. The
// same bytes as a module's request text: taken exactly when nlohmann-json reads a JSON object
// no deeper than the limit, and sent in a package whose body nlohmann-json reads as that object.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "network/pomelo/codec.h"
#include "network/pomelo/json_body.h"
#include "network/pomelo/json_text.h"
#include "network/pomelo/session_codec.h"

namespace {

using Json = nlohmann::json;

void checkBody(std::string_view text) {
    std::string out, error;
    Json read(Json::value_t::discarded);
    bool ok = hm::pomelo::normaliseJson(text, out, &read, error);
    if (!ok && error != "not JSON") return;  // too deep: nlohmann-json would read it, by design not we
    Json theirs = Json::parse(text, nullptr, false);
    if (ok != !theirs.is_discarded()) std::abort();
    if (!ok) return;
    if (Json::parse(out, nullptr, false) != theirs) std::abort();
    if (!read.is_discarded() && read != theirs) std::abort();
    std::string written;
    hm::pomelo::appendJson(theirs, written);
    if (written != theirs.dump()) std::abort();
}

// As the session's script binding takes a request's text: read, and an object when it opens
// with a brace (a text read has no whitespace left in front).
void checkRequest(const hm::pomelo::SessionCodec& codec, std::string_view text) {
    using namespace hm::pomelo;
    JsonBody body;
    std::string error;
    bool taken = JsonBody::read(text, body, error) && body.text().front() == '{';
    Json theirs = Json::parse(text, nullptr, false);
    if (taken != (theirs.is_object() && !nestedTooDeep(theirs))) std::abort();
    if (!taken) return;
    Bytes sent;
    try {
        sent = codec.encode(MessageType::Request, 1, "room.say", body);
    } catch (const std::invalid_argument&) {
        if (body.text().size() <= kMaxBody - kMaxMessageHead) std::abort();  // only too long may fail
        return;
    }
    PackageReader reader;
    reader.feed(sent.data(), sent.size());
    auto p = reader.next();
    if (!p || p->type != PackageType::Data || reader.next()) std::abort();
    Decoded d = decodeMessage(p->body, &codec.dictionary());
    if (!d.message || d.message->id != 1 || d.message->route != "room.say") std::abort();
    if (d.message->body != body.text() || Json::parse(d.message->body, nullptr, false) != theirs) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hm::pomelo;
    RouteDictionary dict;
    dict.codes["onChat"] = 1;
    dict.routes[1] = "onChat";
    SessionCodec codec(dict);
    PackageReader reader;
    std::size_t half = size / 2;
    reader.feed(data, half);
    reader.feed(data + half, size - half);
    while (auto p = reader.next()) {
        if (p->type == PackageType::Handshake) parseHandshake(p->body);
        if (p->type == PackageType::Kick) parseKick(p->body);
        if (p->type == PackageType::Data) {
            Decoded d = decodeMessage(p->body, &dict);
            if (d.message) {
                JsonBody body;
                std::string error;
                if (codec.decodeBody(d.message->route, d.message->body, body, error)) (void)body.value();
            }
            decodeMessage(p->body, nullptr);
        }
    }
    decodeMessage(std::string_view(reinterpret_cast<const char*>(data), size), &dict);
    checkBody(std::string_view(reinterpret_cast<const char*>(data), size));
    checkRequest(codec, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
