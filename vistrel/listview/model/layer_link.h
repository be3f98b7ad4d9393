// How a lower layer of the list view reaches code of a higher one without linking to it.
// Each layer is a library that links only the layers below it, and the control and the
// header are only declared below them: so the control hands each layer, when it is made,
// the conversions from itself and its header to the interfaces they implement
// (TLqConversion) and the objects that implement the model's interfaces above it
// (TLqLayerLink), and the layers call through those. What is handed over is the same for
// every control of the process: it is code, not state.
#ifndef VISTREL_LISTVIEW_MODEL_LAYER_LINK_H
#define VISTREL_LISTVIEW_MODEL_LAYER_LINK_H

#include <atomic>

namespace vistrel::listview {

// The conversion from the control or the header (From) to an interface it implements (To).
template <typename To, typename From>
class TLqConversion {
public:
    using Function = To* (*)(From*);
    static void Set(Function function) { s_function.store(function, std::memory_order_release); }
    // nullptr for none; an object exists only once its class has handed the conversion over.
    static To* Of(From* from)
    {
        return from != nullptr ? s_function.load(std::memory_order_acquire)(from) : nullptr;
    }

private:
    static inline std::atomic<Function> s_function{nullptr};
};

// The object of a higher layer that implements an interface of a lower one.
template <typename Interface>
class TLqLayerLink {
public:
    static void Set(Interface* object) { s_object.store(object, std::memory_order_release); }
    static Interface* Get() { return s_object.load(std::memory_order_acquire); }

private:
    static inline std::atomic<Interface*> s_object{nullptr};
};

}

#endif
