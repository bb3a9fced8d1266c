// Callback<Arg>: a call to bind now and make later, to a free function or to a member function
// of an object, taking one argument. The callback holds a data block (the function, or the
// object) and a thunk that knows how to call it; invoking calls the thunk with the block and
// the argument. An unbound callback does nothing when invoked.
#pragma once

template <class Arg> class Callback {
  public:
    typedef void (*Function)(Arg);

    Callback() : mThunk(nullptr) {
        mData.function = nullptr;
        mData.object = nullptr;
    }

    void operator()(Arg arg) const {
        if (mThunk) {
            mThunk(mData, arg);
        }
    }
    bool isBound() const { return mThunk != nullptr; }

    // A free function.
    static Callback function(Function f);
    // A member function of `object`, fixed at compile time: Callback<A>::method<C, &C::m>(obj).
    template <class C, void (C::*Method)(Arg)> static Callback method(C* object);

    struct SData {
        Function function;
        void* object;
    };
    typedef void (*Thunk)(const SData& data, Arg arg);

    SData mData;
    Thunk mThunk;

  private:
    static void functionThunk(const SData& data, Arg arg) { data.function(arg); }
    template <class C, void (C::*Method)(Arg)> static void methodThunk(const SData& data, Arg arg) {
        (static_cast<C*>(data.object)->*Method)(arg);
    }
};

// The callback of a free function, with its argument type deduced.
template <class Arg> Callback<Arg> CallbackFunc(void (*f)(Arg)) {
    return Callback<Arg>::function(f);
}

template <class Arg> Callback<Arg> Callback<Arg>::function(Function f) {
    Callback callback;
    if (f) {
        callback.mData.function = f;
        callback.mThunk = &Callback::functionThunk;
    }
    return callback;
}

template <class Arg> template <class C, void (C::*Method)(Arg)> Callback<Arg> Callback<Arg>::method(C* object) {
    Callback callback;
    callback.mData.object = object;
    callback.mThunk = &Callback::template methodThunk<C, Method>;
    return callback;
}
