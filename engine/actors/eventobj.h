// Event references: level data names a script function (or a native of the script machine) and
// an actor calls it when something happens. A command is called for its effect; a condition
// answers yes or no in the first word of its argument block and also accepts the constants
// "true" and "false". Every call runs to completion within the current frame.
#pragma once

#include "engine/ground/strings/kstring.h"

class CInStream;

class CEventBase {
  public:
    enum EBindKind {
        eUnbound = 0,
        eNop = 1,           // nopFunction
        eConstantFalse = 2, // constantFalseFunction
        eConstantTrue = 3,  // constantTrueFunction
        eNative = 4,        // function is a native's entry
        eScript = 5,        // function is a code address of the script machine
    };

    static constexpr int kCallStackDepth = 8;
    static constexpr int kCallBufferSize = 128;

    // The prototype the editor offers for the hook is not kept.
    CEventBase(const char* prototype, int argSize);
    CEventBase(const CEventBase& other);
    CEventBase& operator=(const CEventBase& other);

    virtual ~CEventBase();
    // Binds the name: an exported script function or native. Unknown names succeed unbound while
    // late binding is allowed, and bind at their first call.
    virtual bool setup(String& error);
    // Binds to an address and clears the name: 0 does nothing, above 0xFFFF a native, otherwise
    // script code.
    virtual void setFunctionAddress(unsigned address);

    // Sets the name and unbinds.
    void setData(const char* name);
    const char* getName() const { return functionName; }
    int getArgSize() const { return argSize; }
    int getBindKind() const { return bindKind; }
    bool isBound() const { return bindKind != eUnbound; }

    // Runs the function on `args` (exactly argSize bytes) to completion. On failure the reason
    // goes to `error` when given, else to the debug output.
    bool call(void* args, int size, String* error) const;
    // The two halves of a script call: the argument area to fill (null on failure), then the
    // run. Each beginCall is matched by the pop in call.
    void* beginCall(String& error) const;
    bool processCall(String& error) const;

    // Version word 1, then the name in the streams' binary string form; left unbound.
    void loadBinary(CInStream& in);

    static bool allowLateBinding;

  protected:
    static void popCall();

    int argSize;
    DynamicString functionName;
    // Binding is a cache of the name's meaning, so a const call may fill it.
    mutable int bindKind;
    mutable unsigned function;
};

class CEventCommand : public CEventBase {
  public:
    CEventCommand(const char* prototype, int argSize) : CEventBase(prototype, argSize) {}
    // An empty name does nothing; "true" and "false" are refused.
    bool setup(String& error) override;
    // The same with the error copied into a caller's buffer of `errorSize` bytes on failure.
    bool setup(char* errorText, int errorSize);
};

class CEventCondition : public CEventBase {
  public:
    CEventCondition(const char* prototype, int argSize) : CEventBase(prototype, argSize) {}
    // An empty name and "false" answer false, "true" answers true, without any script.
    bool setup(String& error) override;
    void setFunctionAddress(unsigned address) override;
};

// One nested event call.
struct SEventCallStackEntry {
    const CEventBase* event;
    int threadSlot; // -1 when the call runs no script thread
    alignas(4) unsigned char buffer[CEventBase::kCallBufferSize];
};

extern SEventCallStackEntry eventCallStackList[CEventBase::kCallStackDepth];
extern int eventCallStackPtr;

void nopFunction(void* args);
void constantTrueFunction(void* args);  // 1 into the first word
void constantFalseFunction(void* args); // 0 into the first word
