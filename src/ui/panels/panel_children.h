// Looking up the named children of a panel. A template that lacks one is the app package's
// fault, not the player's: the miss is logged as an error naming the panel and the child, and
// the panel goes on without it.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/system/log.h"

namespace hm {

inline Node* panelChild(const Component& panel, const std::string& path) {
    Node* n = panel.node() ? panel.node()->find(path) : nullptr;
    if (!n) Log::error(typeNameOf(panel) + ": the panel has no child \"" + path + "\"");
    return n;
}

// The element of type T on the child at `path`, logged when either is missing.
template <class T>
T* panelElement(const Component& panel, const std::string& path, const char* elementName) {
    Node* n = panelChild(panel, path);
    if (!n) return nullptr;
    T* e = n->getComponent<T>();
    if (!e) Log::error(typeNameOf(panel) + ": the child \"" + path + "\" has no " + elementName);
    return e;
}

}  // namespace hm
