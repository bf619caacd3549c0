#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Message.h"

#include <string>
#include <vector>

namespace zz {

template <class T>
class RecordBuilder;

// What a UI control calls when used: the operation `method` of the component named
// `component` on `target` (or, with no component named, every component there that has
// it, as a by-name message). The argument is either nothing, a designer constant, or the
// control's own new value ("value": a slider's float, a dropdown's index, a toggle's state).
struct UiCall {
    Handle<GameObject> target;
    std::string component;
    std::string method;
    std::string argument = "none";  // "none", "value", "int", "float", "bool", "string"
    int intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    std::string stringValue;

    static void declareRecord(RecordBuilder<UiCall>& r);

    // Runs the call; `value` is passed when the argument is "value". Missing targets,
    // components or operations do nothing.
    void invoke(const MessageArg& value = {}) const;
    MessageArg resolvedArgument(const MessageArg& value) const;
};

void invokeAll(const std::vector<UiCall>& calls, const MessageArg& value = {});

}  // namespace zz
