// Fuzz target: bytes from a game server, through the package reader, the message decoder (with
// and without a route dictionary) and the handshake and kick parsers.
#include <cstdint>

#include "network/pomelo/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hm::pomelo;
    RouteDictionary dict;
    dict.codes["onChat"] = 1;
    dict.routes[1] = "onChat";
    PackageReader reader;
    std::size_t half = size / 2;
    reader.feed(data, half);
    reader.feed(data + half, size - half);
    while (auto p = reader.next()) {
        if (p->type == PackageType::Handshake) parseHandshake(p->body);
        if (p->type == PackageType::Kick) parseKick(p->body);
        if (p->type == PackageType::Data) {
            decodeMessage(p->body, &dict);
            decodeMessage(p->body, nullptr);
        }
    }
    decodeMessage(std::string_view(reinterpret_cast<const char*>(data), size), &dict);
    return 0;
}
