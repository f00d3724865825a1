// Resource bundles for the script module, twin of managed/HostApi/Bundles.cs: loading by path
// or from bytes, assets by name (templates built into the scene, sprites, text assets, sound
// clips) and the manifest. Script code holds a bundle by its name.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/resources/resource_bundle.h"
#include "platform/resources/resources.h"
#include "platform/resources/template_fields.h"
#include "platform/resources/ui_template.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

// A null result means the error has already been raised, so callers just return their own empty
// value. The shared pointer keeps the bundle object alive while the caller works with it.
std::shared_ptr<ResourceBundle> bundleOrRaise(MonoString* name) {
    std::string n = scriptText(name);
    auto b = ResourceBundle::loaded(n);
    if (!b) raiseIntoScript("InvalidOperationException", "the resource bundle " + n + " is not loaded");
    return b;
}

// Script code must keep the returned name, not the path: later calls look the bundle up by that
// name.
MonoString* Bundle_Load(MonoString* path) {
    std::string error;
    auto b = ResourceBundle::loadFromFile(scriptText(path), error);
    if (!b) {
        raiseIntoScript("InvalidOperationException", error);
        return nullptr;
    }
    return newScriptText(b->name());
}
// The name, or the reason after a \x01 mark, for the request that reports instead of raising.
MonoString* Bundle_TryLoad(MonoString* path) {
    std::string error;
    auto b = ResourceBundle::loadFromFile(scriptText(path), error);
    // The mark makes a failure recognisable even when the reason is empty: "bad file" comes back
    // as \x01 followed by "bad file". It stays a literal of its own because a hex escape swallows
    // the hex digits after it, such as the "ba" of "bad".
    return newScriptText(b ? b->name() : "\x01" + error);
}
MonoString* Bundle_LoadBytes(MonoArray* bytes, MonoString* name) {
    if (!bytes) {
        raiseIntoScript("NullReferenceException", "LoadFromMemory: no bytes");
        return nullptr;
    }
    // Copied by length, so NUL bytes survive and the loader works on host memory instead of the
    // managed array. An empty array gives an empty string, which is left to the loader to judge.
    std::string data(mono_array_addr(bytes, char, 0), mono_array_length(bytes));
    std::string error;
    auto b = ResourceBundle::loadFromMemory(data, scriptText(name), error);
    if (!b) {
        raiseIntoScript("InvalidOperationException", error);
        return nullptr;
    }
    return newScriptText(b->name());
}
// Asks the registry directly, since bundleOrRaise would turn a plain "no" into an error.
MonoBoolean Bundle_IsLoaded(MonoString* name) { return ResourceBundle::loaded(scriptText(name)) != nullptr; }
MonoArray* Bundle_LoadedNames() { return newScriptTexts(ResourceBundle::loadedNames()); }
void Bundle_UnloadEvery() { ResourceBundle::unloadAll(); }
void Bundle_UnloadOne(MonoString* name) {
    // A name that is not loaded is ignored. The local b holds the bundle until unload has
    // returned.
    if (auto b = ResourceBundle::loaded(scriptText(name))) b->unload();
}
MonoArray* Bundle_AssetNames(MonoString* name) {
    auto b = bundleOrRaise(name);
    return b ? newScriptTexts(b->allAssetNames()) : nullptr;
}
MonoBoolean Bundle_Has(MonoString* name, MonoString* asset) {
    auto b = bundleOrRaise(name);
    return b && b->contains(scriptText(asset));
}
MonoObject* Bundle_Instantiate(MonoString* name, MonoString* templ, std::int64_t parent) {
    auto b = bundleOrRaise(name);
    if (!b) return nullptr;
    // Handle 0 means no parent was asked for. A nonzero handle whose node is gone raises and ends
    // the call, so the new node does not land somewhere else in the scene.
    Node* p = parent ? bindings::nodeOrRaise(parent) : nullptr;
    if (parent && !p) return nullptr;
    // The parent's own scene comes first, so parent and child share one; the script scene serves
    // only calls without a parent. Having neither scene returns null without raising.
    Scene* scene = p ? p->scene() : scriptScene();
    if (!scene) return nullptr;
    // Loading and building are both inside the try, so an exception from either reaches script
    // code as an error.
    try {
        auto t = b->loadTemplate(scriptText(templ));
        if (!t) {
            raiseIntoScript("InvalidOperationException", "the resource bundle " + b->name() + " has no template " + scriptText(templ));
            return nullptr;
        }
        return wrapHost(dom(), resources().instantiate(*t, *scene, p));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return nullptr;
    }
}
// Both sizes are zeroed before the first return, so the managed side reads 0 by 0 on failure. A
// missing bundle raises, but a missing sprite only returns null.
MonoString* Bundle_SpriteOf(MonoString* name, MonoString* asset, int* w, int* h) {
    *w = *h = 0;
    auto b = bundleOrRaise(name);
    if (!b) return nullptr;
    auto s = b->loadSprite(scriptText(asset));
    if (!s) return nullptr;
    *w = s->width;
    *h = s->height;
    return newScriptText(s->name);
}
MonoArray* Bundle_TextOf(MonoString* name, MonoString* asset) {
    auto b = bundleOrRaise(name);
    if (!b) return nullptr;
    auto t = b->loadTextAsset(scriptText(asset));
    if (!t) return nullptr;
    // Null means there is no such asset, while an asset without content gives an array of length
    // 0.
    MonoArray* a = mono_array_new(mono_domain_get(), mono_get_byte_class(), t->bytes.size());
    // Bytes hold no object references, so a raw copy needs no write barrier. The test skips the
    // copy for an empty asset, whose data() may be null.
    if (!t->bytes.empty()) std::memcpy(mono_array_addr(a, char, 0), t->bytes.data(), t->bytes.size());
    return a;
}
// Unlike a missing sprite or text, a missing clip raises, because a bare 0 could pass for a
// length.
float Bundle_ClipOf(MonoString* name, MonoString* asset) {
    auto b = bundleOrRaise(name);
    if (!b) return 0;
    std::string error;
    auto c = b->loadSoundClip(scriptText(asset), error);
    if (!c) raiseIntoScript("InvalidOperationException", error);
    return c ? c->length : 0;
}
// Both failures handled here raise before returning nullopt, so callers add no error of their own.
std::optional<BundleManifest> manifestOrRaise(MonoString* name) {
    auto b = bundleOrRaise(name);
    if (!b) return std::nullopt;
    try {
        return b->manifest();
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return std::nullopt;
    }
}
// Asking about a bundle that is not loaded raises as well as answering false.
MonoBoolean Bundle_HasManifest(MonoString* name) { return manifestOrRaise(name).has_value(); }
MonoArray* Manifest_All(MonoString* bundle) {
    auto m = manifestOrRaise(bundle);
    return m ? newScriptTexts(m->allBundles()) : nullptr;
}
MonoArray* Manifest_Deps(MonoString* bundle, MonoString* name, MonoBoolean all) {
    auto m = manifestOrRaise(bundle);
    if (!m) return nullptr;
    std::string n = scriptText(name);
    return newScriptTexts(all ? m->allDependencies(n) : m->directDependencies(n));
}

}  // namespace

// Every call here uses bind, which keeps it behind the main-thread guard; bindFromAnyThread would
// let script threads reach the loaded bundles at the same time.
void installBundleBindings() {
    bind<Bundle_Load>("ResourceBundle::Load");
    bind<Bundle_TryLoad>("ResourceBundle::TryLoad");
    bind<Bundle_LoadBytes>("ResourceBundle::LoadBytes");
    bind<Bundle_IsLoaded>("ResourceBundle::IsLoaded");
    bind<Bundle_LoadedNames>("ResourceBundle::LoadedNames");
    bind<Bundle_UnloadEvery>("ResourceBundle::UnloadEvery");
    bind<Bundle_UnloadOne>("ResourceBundle::UnloadOne");
    bind<Bundle_AssetNames>("ResourceBundle::AssetNames");
    bind<Bundle_Has>("ResourceBundle::Has");
    bind<Bundle_Instantiate>("ResourceBundle::InstantiateHandle");
    bind<Bundle_SpriteOf>("ResourceBundle::SpriteOf");
    bind<Bundle_TextOf>("ResourceBundle::TextOf");
    bind<Bundle_ClipOf>("ResourceBundle::ClipOf");
    bind<Bundle_HasManifest>("ResourceBundle::HasManifest");
    bind<Manifest_All>("ResourceBundleManifest::All");
    bind<Manifest_Deps>("ResourceBundleManifest::Deps");
}

}  // namespace hm
