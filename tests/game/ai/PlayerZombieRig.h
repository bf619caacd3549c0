#pragma once
// The player's test level with one zombie from the real prefab. The zombie's state machine
// and agent are switched off, so a test decides what its animator and health say.
#include "tests/game/core/PlayerRig.h"
#include "engine/animation/Animator.h"
#include "engine/core/Fields.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/ai/AIZombieStateMachine.h"

namespace zombietest {

inline void setField(zz::Component& c, const char* name, const nlohmann::json& value) {
    const zz::FieldInfo* f = c.type().findField(name);
    if (!f) throw std::runtime_error(std::string("no field ") + name);
    zz::LoadContext ctx;
    f->read(c, value, ctx);
}

struct PlayerZombieRig : playertest::PlayerRig {
    explicit PlayerZombieRig(zz::Vector3 zombieAt = {0.0f, 0.0f, 1.3f}, bool withRegistry = true)
        : PlayerRig(withRegistry) {
        static std::shared_ptr<zz::Prefab> prefab = zz::Prefab::fromFile(zz::Assets::path("prefabs/zombie.json"));
        group = prefab->instantiate(world, zombieAt, zz::math::euler(0.0f, 180.0f, 0.0f));  // facing the player
        zombieObject = &group->transform().find("Zombie")->gameObject();
        zombie = zombieObject->getComponent<game::AIZombieStateMachine>();
        zombie->setEnabled(false);
        if (auto* agent = zombieObject->getComponent<zz::NavMeshAgent>()) agent->setEnabled(false);
        frame();
    }
    zz::GameObject* bone(const char* name) const {
        zz::GameObject* found = nullptr;
        world.forEachObject([&](zz::GameObject& o) {
            if (!found && o.name() == name && o.transform().isChildOf(zombieObject->transform())) found = &o;
            return !found;
        });
        return found;
    }
    zz::Animator* animator() const { return zombie->animator(); }

    zz::GameObject* group = nullptr;
    zz::GameObject* zombieObject = nullptr;
    game::AIZombieStateMachine* zombie = nullptr;
};

}  // namespace zombietest
