// The scene registry: first registration wins, absent keys read null, one zombie under many
// keys, destroyed entries read null, the cached instance follows scene loads; and the game's
// tags and layers in the engine's tables.
#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameSceneManager.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using game::GameSceneManager;
using game::PlayerInfo;

// Stands in the registry's state-machine slots; the registry never looks inside what it keeps.
class RegisteredMachine : public zz::Behaviour {
    ZZ_COMPONENT(RegisteredMachine, zz::Behaviour)
};
ZZ_DEFINE_COMPONENT(RegisteredMachine) {}

// Registers from its earliest start-up, which may run before the registry's own.
class EarlyRegistrant : public zz::Behaviour {
    ZZ_COMPONENT(EarlyRegistrant, zz::Behaviour)
    bool registered = false;

protected:
    // The instance may be null here, as in a scene with no registry, so the lookup is tested and
    // the start-up finishes quietly with registered still false. The key is this component's own
    // instance id, which the reload test reads back to look the machine up.
    void awake() override {
        if (GameSceneManager* r = GameSceneManager::instance()) {
            auto* m = getComponent<RegisteredMachine>();
            r->RegisterAIStateMachine(instanceId(), m);
            registered = true;
        }
    }
};
ZZ_DEFINE_COMPONENT(EarlyRegistrant) {}

zz::SceneFile sceneWith(const std::string& name, const nlohmann::json& objects) {
    return zz::SceneFile::fromJson({{"name", name}, {"objects", objects}}, "");
}

// Each test gets a fresh world holding one active registry. The member order matters: the
// registry's initializer creates an object in world, and members are built in the order they are
// declared.
struct Registry : ::testing::Test {
    zz::World world;
    GameSceneManager* registry = world.createGameObject("Registry")->addComponent<GameSceneManager>();
    RegisteredMachine* machine(const std::string& name) {
        return world.createGameObject(name)->addComponent<RegisteredMachine>();
    }
};

// A second registration under a taken key is dropped without an error, for machines and for player
// infos alike. The camera is what tells the two infos apart.
TEST_F(Registry, FirstRegistrationUnderAKeyWins) {
    RegisteredMachine* first = machine("first");
    RegisteredMachine* second = machine("second");
    registry->RegisterAIStateMachine(17, first);
    registry->RegisterAIStateMachine(17, second);
    EXPECT_EQ(registry->GetAIStateMachine<RegisteredMachine>(17), first);

    PlayerInfo a, b;
    a.camera = world.createGameObject("first camera")->addComponent<zz::Camera>();
    b.camera = world.createGameObject("second camera")->addComponent<zz::Camera>();
    registry->RegisterPlayerInfo(5, a);
    registry->RegisterPlayerInfo(5, b);
    const PlayerInfo* got = registry->GetPlayerInfo(5);
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->camera.get(), a.camera.get());
}

// Key 1 is filled in the machine map only, so the player lookup with that same number reads null
// just as the keys 2 and -1 do.
TEST_F(Registry, KeysNeverRegisteredReadNull) {
    registry->RegisterAIStateMachine(1, machine("m"));
    EXPECT_EQ(registry->GetAIStateMachine<RegisteredMachine>(2), nullptr);
    EXPECT_EQ(registry->GetAIStateMachine<RegisteredMachine>(-1), nullptr);
    EXPECT_EQ(registry->GetPlayerInfo(1), nullptr) << "the two maps are separate";
    EXPECT_EQ(registry->bloodParticles(), nullptr);
}

// The key is the caller's choice and many keys may lead to one machine; the first-wins rule
// applies to the key, not to the machine.
TEST_F(Registry, AZombieUnderFiveKeysIsFoundFromEach) {
    RegisteredMachine* zombie = machine("zombie");
    const int keys[] = {101, 202, 303, 404, 505};  // main collider, sensor, three body parts
    for (int k : keys) registry->RegisterAIStateMachine(k, zombie);
    for (int k : keys) EXPECT_EQ(registry->GetAIStateMachine<RegisteredMachine>(k), zombie) << k;
}

TEST_F(Registry, ADestroyedZombieStaysListedButReadsNull) {
    RegisteredMachine* zombie = machine("zombie");
    registry->RegisterAIStateMachine(9, zombie);
    world.destroy(&zombie->gameObject());
    // A frame of zero length lets the world finish the destruction before the lookup, without any
    // game time passing.
    world.runFrame(0.0f);
    EXPECT_EQ(registry->GetAIStateMachine<RegisteredMachine>(9), nullptr);
    // The dead entry still occupies key 9, so the newcomer is refused and the lookup stays null. A
    // key that outlives its machine cannot be used again in the same registry.
    registry->RegisterAIStateMachine(9, machine("newcomer"));
    EXPECT_EQ(registry->GetAIStateMachine<RegisteredMachine>(9), nullptr) << "no entry is ever replaced";
}

// An inactive registry earlier in the scene is passed over for the active one after it.
TEST(RegistryInstance, SkipsAnInactiveRegistry) {
    zz::World world;
    world.makeCurrent();
    zz::GameObject* asleep = world.createGameObject("Sleeping Registry");
    asleep->addComponent<GameSceneManager>();
    asleep->setActive(false);
    GameSceneManager* awake = world.createGameObject("Registry")->addComponent<GameSceneManager>();
    EXPECT_EQ(GameSceneManager::instance(), awake);
}

// The registry is switched off and then destroyed, and the frame completes the removal before the
// lookup. Callers of instance() therefore have to be ready for null.
TEST_F(Registry, InstanceIsTheFirstActiveRegistryAndNullWithoutOne) {
    EXPECT_EQ(GameSceneManager::instance(), registry);
    registry->gameObject().setActive(false);
    world.destroy(&registry->gameObject());
    world.runFrame(0.0f);
    EXPECT_EQ(GameSceneManager::instance(), nullptr) << "it never creates one";
}

TEST(RegistryScenes, InstanceFollowsASceneReload) {
    zz::World world;
    zz::SceneManager& scenes = world.system<zz::SceneManager>();
    // The zombie is listed before the registry, so its awake may run while the registry's own has
    // not. Swapping the two objects would take the point out of the check on registered.
    const nlohmann::json objects = nlohmann::json::parse(R"([
        {"name": "Zombie", "components": [{"type": "RegisteredMachine"}, {"type": "EarlyRegistrant"}]},
        {"name": "Registry", "components": [{"type": "GameSceneManager"}]}])");
    scenes.loadNow(sceneWith("Level", objects));
    GameSceneManager* first = GameSceneManager::instance();
    ASSERT_NE(first, nullptr);
    zz::GameObject* zombie = world.find("Zombie");
    EXPECT_TRUE(zombie->getComponent<EarlyRegistrant>()->registered)
        << "the maps exist before the registry's own start-up";
    // The id is kept as a plain number because the zombie that owns it goes away with the first
    // scene.
    const int key = zombie->getComponent<EarlyRegistrant>()->instanceId();
    EXPECT_EQ(first->GetAIStateMachine<RegisteredMachine>(key), zombie->getComponent<RegisteredMachine>());

    // A handle can be asked whether its target still exists, which the raw pointer in first cannot
    // tell once the reload has destroyed the registry.
    zz::Handle<GameSceneManager> old(first);
    scenes.loadNow(sceneWith("Level", objects));
    EXPECT_FALSE(old);
    GameSceneManager* second = GameSceneManager::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, world.findObjectOfType<GameSceneManager>());
    // The reloaded zombie registers itself again in its own awake, so this also relies on it
    // getting a different instance id from the one saved in key.
    EXPECT_EQ(second->GetAIStateMachine<RegisteredMachine>(key), nullptr) << "the new registry starts empty";

    // The same zombie without a registry. json::array makes the list explicit, so the single
    // object stays wrapped in an array as the scene's objects are elsewhere.
    scenes.loadNow(sceneWith("Empty", nlohmann::json::array({{{"name", "Zombie"},
        {"components", {{{"type", "RegisteredMachine"}}, {{"type", "EarlyRegistrant"}}}}}})));
    EXPECT_EQ(GameSceneManager::instance(), nullptr);
    EXPECT_FALSE(world.find("Zombie")->getComponent<EarlyRegistrant>()->registered)
        << "without a registry the start-up completes without registering";
}

TEST(TagsAndLayers, TheGamesNamesAreInTheEngineTables) {
    const int player = zz::Layers::nameToLayer("Player");
    const int body = zz::Layers::nameToLayer("AI Body Part");
    const int aggravator = zz::Layers::nameToLayer("Visual Aggravator");
    // The game's layers must sit above the first eight, 0 to 7. A negative index for a missing
    // name would fail here too.
    for (int l : {player, body, aggravator}) EXPECT_GE(l, 8);
    EXPECT_NE(player, body);
    EXPECT_NE(body, aggravator);
    // Bit 0 is set on both sides, so the comparison holds whether or not getMask includes layer 0.
    // With layers 8 and 9, for instance, both sides would be 256 + 512 + 1 = 769.
    EXPECT_EQ(zz::Layers::getMask({"Player", "AI Body Part"}).value | 1u,
              (1u << player) | (1u << body) | 1u);
    for (const char* tag : {"Player", "Flash Light", "AI Sound Emitter", "AI Food", "Head", "Upper Body",
                            "Lower Body", "Ladder", "Concrete", "Wood", "Metal", "Grass", "Dirt", "Key",
                            "Flashlight", "FlashlightBattery", "Door", "Paper", "Telecamera", "Lamp", "Examine",
                            "PlayAudio", "SecurityCamera", "Food", "Elevator", "Ammo Box", "Health Box", "Weapon",
                            "Elevator Card"})
        EXPECT_TRUE(zz::Tags::isDefined(tag)) << tag;
    // "Flash Light" is in the list above, so only the capitals differ here.
    EXPECT_FALSE(zz::Tags::isDefined("flash light")) << "tags are case-sensitive";
}

// The loader has to turn the names written in a scene into the tag and layer of each object; the
// layer is compared by the number the table gives for that name.
TEST(TagsAndLayers, SceneFilesUseThemByName) {
    zz::World world;
    world.system<zz::SceneManager>().loadNow(sceneWith("Tagged", nlohmann::json::parse(R"([
        {"name": "Beam", "tag": "Flash Light", "layer": "Visual Aggravator"},
        {"name": "Arm", "tag": "Upper Body", "layer": "AI Body Part"}])")));
    EXPECT_EQ(world.findWithTag("Flash Light")->name(), "Beam");
    EXPECT_EQ(world.find("Arm")->layer(), zz::Layers::nameToLayer("AI Body Part"));
}

}  // namespace
