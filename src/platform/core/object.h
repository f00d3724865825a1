// The base of everything that lives in the scene (nodes and components) and the weak reference
// to it. Destruction is deferred to the end of the frame; from then on every Ref to the object
// reads as null, so a reference kept across frames can never dangle.
#pragma once

#include <memory>
#include <string>

namespace hm {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False once the destruction has taken effect (end of the frame in which it was asked for).
    bool alive() const { return !destroyed_; }
    // True from the call of destroy() on, until the destruction takes effect.
    bool destroyPending() const { return destroyPending_ && !destroyed_; }

protected:
    bool destroyed_ = false;
    bool destroyPending_ = false;
    friend class Scene;
    friend class Node;
};

// A weak reference to a scene object. get() is null when the reference was never set, or the
// object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit, like a pointer
        if (p) weak_ = std::static_pointer_cast<T>(static_cast<Object*>(p)->shared_from_this());
    }

    T* get() const {
        auto s = weak_.lock();
        return (s && s->alive()) ? s.get() : nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { weak_.reset(); }

private:
    std::weak_ptr<T> weak_;
};

// A readable name of an object's dynamic type, for log lines.
std::string typeNameOf(const Object& object);

}  // namespace hm
