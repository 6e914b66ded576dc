// The lifetime token of an object that others point at without owning it: each keeps a weak
// reference to the token beside its pointer and tests it before every use; the references expire
// when the object, and with it its Lifetime, is destroyed.
#pragma once

#include <memory>

namespace Facet {

class Lifetime {
public:
    // Made on the first call.
    std::weak_ptr<const void> watch() {
        if (!token) token = std::make_shared<char>(0);
        return token;
    }

private:
    std::shared_ptr<const void> token;
};

// A pointer to an object the holder does not own (one with getLifetime), which reads null once the
// object is gone.
template <class T> class Watched {
public:
    Watched() = default;
    explicit Watched(T* object) { reset(object); }
    void reset(T* newObject) {
        object = newObject;
        lifetime = newObject ? newObject->getLifetime() : std::weak_ptr<const void>();
    }
    // Null when none was given or it was deleted since.
    T* get() const { return lifetime.expired() ? nullptr : object; }
    // Whether an object was given and is deleted since.
    bool gone() const { return object && lifetime.expired(); }

private:
    T* object = nullptr;
    std::weak_ptr<const void> lifetime;
};

} // namespace Facet
