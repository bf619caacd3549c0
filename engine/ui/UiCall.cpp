/*
 * Turns a stored call description into a message on a game object: the argument is settled first,
 * then sent by name to the whole object or to its components of one type.
 */
#include "engine/ui/UiCall.h"

#include "engine/core/Fields.h"
#include "engine/core/TypeInfo.h"

namespace zz {

void UiCall::declareRecord(RecordBuilder<UiCall>& r) {
    r.field("target", &UiCall::target);
    r.field("component", &UiCall::component);
    r.field("method", &UiCall::method);
    r.field("argument", &UiCall::argument);
    // The keys from here on are the same words `argument` takes to pick that constant.
    r.field("int", &UiCall::intValue);
    r.field("float", &UiCall::floatValue);
    r.field("bool", &UiCall::boolValue);
    r.field("string", &UiCall::stringValue);
}

MessageArg UiCall::resolvedArgument(const MessageArg& value) const {
    if (argument == "value") return value;
    if (argument == "int") return intValue;
    if (argument == "float") return floatValue;
    if (argument == "bool") return boolValue;
    if (argument == "string") return stringValue;
    // "none" ends here, as does an unknown word, so a misspelt choice sends an empty argument.
    return {};
}

void UiCall::invoke(const MessageArg& value) const {
    GameObject* to = target.get();
    if (!to || method.empty()) return;
    const MessageArg arg = resolvedArgument(value);
    if (component.empty()) {
        to->sendMessage(method, arg);
        return;
    }
    const TypeInfo* type = TypeInfo::find(component);
    if (!type) return;
    // Copy: the call may add or remove components.
    std::vector<Component*> matching;
    // Two components of the named type get two calls, in component order.
    for (const auto& c : to->components())
        if (c->type().isA(*type)) matching.push_back(c.get());
    for (Component* c : matching) c->invokeReceiver(method, arg);
}

void invokeAll(const std::vector<UiCall>& calls, const MessageArg& value) {
    // Copy: a call may change the control's own list (a menu rebuilding itself).
    const std::vector<UiCall> copy = calls;
    // With value 0.5, a "value" entry sends 0.5 while an "int" entry holding 3 sends 3.
    for (const UiCall& c : copy) c.invoke(value);
}

}  // namespace zz
