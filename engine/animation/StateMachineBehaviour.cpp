/*
 * Turns a behaviour described in a controller file into a live instance with its designer fields
 * filled in.
 */
#include "engine/animation/StateMachineBehaviour.h"
#include "engine/animation/AnimationFileError.h"
#include "engine/core/Fields.h"

namespace zz {

ZZ_DEFINE_COMPONENT(StateMachineBehaviour) {}

std::unique_ptr<StateMachineBehaviour> createStateBehaviour(const StateBehaviourSpec& spec, const std::string& file) {
    std::unique_ptr<StateMachineBehaviour> made(static_cast<StateMachineBehaviour*>(spec.type->create()));
    if (!made) throw AnimationFileError(file, spec.place + ".type", "\"" + spec.type->name() + "\" cannot be created");
    // Without a field object the instance keeps the values it was created with.
    if (!spec.fields) return made;
    LoadContext ctx;
    ctx.file = file;
    ctx.objectPath = spec.place;
    ctx.component = spec.type->name();
    for (auto it = spec.fields->begin(); it != spec.fields->end(); ++it) {
        const FieldInfo* field = spec.type->findField(it.key());
        std::string place = spec.place + ".fields." + it.key();
        // A field that exists but is not open to designers is refused like an unknown one, so a
        // typo is reported instead of ignored.
        if (!field || !field->designer)
            throw AnimationFileError(file, place, "\"" + spec.type->name() + "\" has no field \"" + it.key() + "\"");
        ctx.field = it.key();
        try {
            field->read(*made, it.value(), ctx);
        } catch (const LoadError& e) {
            // Converted so that the error names the field's place; the partly filled instance is
            // freed by its unique_ptr.
            throw AnimationFileError(AnimationFileError::Formatted{}, file, place, e.what());
        }
    }
    return made;
}

}  // namespace zz
