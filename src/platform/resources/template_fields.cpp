/*
 * Turns JSON values into typed values with a fallback for absent fields. Each typed reader goes
 * through get, which records the key, then checks the value's form and converts it, or throws
 * through fail. A component's fields are read first and checkAllRead is called last, since it
 * compares the object with the keys recorded so far.
 */
#include "platform/resources/template_fields.h"

namespace hm {

// The key is recorded even when the field is absent, which does no harm: checkAllRead walks the
// fields present. The pointer leads into the caller's JSON object, which must outlive this reader.
const nlohmann::json* TemplateFields::get(const std::string& key) {
    read_.insert(key);
    auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : &*it;
}

void TemplateFields::fail(const std::string& key, const std::string& what) const {
    throw ResourceError(where_ + ": field \"" + key + "\" " + what);
}

// The fallback stands for an absent field alone. A field present with a null or a value of another
// type is an error, here and in the other readers.
float TemplateFields::number(const std::string& key, float fallback) {
    auto* v = get(key);
    if (!v) return fallback;
    if (!v->is_number()) fail(key, "must be a number");
    return v->get<float>();
}

bool TemplateFields::flag(const std::string& key, bool fallback) {
    auto* v = get(key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(key, "must be true or false");
    return v->get<bool>();
}

std::string TemplateFields::text(const std::string& key, const std::string& fallback) {
    auto* v = get(key);
    if (!v) return fallback;
    if (!v->is_string()) fail(key, "must be a string");
    return v->get<std::string>();
}

namespace {
// The length must match exactly, so the callers can index the elements without further checks: [1,
// 2, 3] is refused where 2 numbers are asked for.
bool numbers(const nlohmann::json& v, std::size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (auto& e : v)
        if (!e.is_number()) return false;
    return true;
}
}  // namespace

Vec2 TemplateFields::vec2(const std::string& key, Vec2 fallback) {
    auto* v = get(key);
    if (!v) return fallback;
    if (!numbers(*v, 2)) fail(key, "must be an array of 2 numbers");
    return {(*v)[0].get<float>(), (*v)[1].get<float>()};
}

Vec3 TemplateFields::vec3(const std::string& key, Vec3 fallback) {
    auto* v = get(key);
    if (!v) return fallback;
    if (!numbers(*v, 3)) fail(key, "must be an array of 3 numbers");
    return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
}

Color TemplateFields::color(const std::string& key, Color fallback) {
    auto* v = get(key);
    if (!v) return fallback;
    if (!numbers(*v, 4)) fail(key, "must be an array of 4 numbers (r, g, b, a)");
    return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()};
}

std::array<float, 4> TemplateFields::quad(const std::string& key, std::array<float, 4> fallback, const char* names) {
    auto* v = get(key);
    if (!v) return fallback;
    if (!numbers(*v, 4)) fail(key, std::string("must be an array of 4 numbers (") + names + ")");
    return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()};
}

Node* TemplateFields::node(const std::string& key) {
    auto* v = get(key);
    if (!v) return nullptr;
    if (!v->is_string()) fail(key, "must be a path of node names");
    Node* n = lookup_(v->get<std::string>());
    // An absent field gives null, but a path that leads nowhere throws, so a null result means the
    // field was not given.
    if (!n) fail(key, "names no node of this template: \"" + v->get<std::string>() + "\"");
    return n;
}

// "type" is exempt because it picks the component and is not read as a field. A key tested with
// has() alone is not recorded and would be reported here. The first unread key ends the check by
// throwing.
void TemplateFields::checkAllRead() const {
    for (auto& [key, value] : fields_.items())
        if (key != "type" && !read_.count(key)) fail(key, "is not a field of this component type");
}

}  // namespace hm
