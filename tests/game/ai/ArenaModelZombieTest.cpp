// The Arena's zombies are built from the model: each animator plays clips whose keys come from
// the zombie's .glb, and the ragdoll's rigid bodies sit on the model's joints, following them.
#include "ZombieTestWorld.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/ai/AIZombieStateMachine.h"
#include <gtest/gtest.h>
#include <set>

namespace {

using aitest::ZombieTestWorld;

TEST(ArenaModelZombie, AnimatorsPlayModelClipsAndBodiesRideTheModelBones) {
    ZombieTestWorld w;
    w.load(aitest::readJson("scenes/arena.json"));
    w.frames(100);
    std::vector<game::AIZombieStateMachine*> zombies;
    w.world.forEachObject([&](zz::GameObject& o) {
        if (auto* z = o.getComponent<game::AIZombieStateMachine>()) zombies.push_back(z);
        return true;
    });
    ASSERT_EQ(zombies.size(), 3u);
    for (game::AIZombieStateMachine* z : zombies) {
        SCOPED_TRACE(z->gameObject().name());
        // Drawn by the model's skinned mesh, its bones the zombie's own joints.
        auto renderers = z->gameObject().getComponentsInChildren<zz::SkinnedMeshRenderer>();
        ASSERT_FALSE(renderers.empty());
        const auto& bones = renderers.front()->bones();
        EXPECT_NE(renderers.front()->sharedMesh()->assetName().find("models/zombie_"), std::string::npos);
        std::set<zz::Transform*> boneSet;
        for (const auto& b : bones) {
            ASSERT_TRUE(b.get());
            EXPECT_TRUE(b->isChildOf(z->transform()));
            boneSet.insert(b.get());
        }
        // Every clip the base layer plays was read from a model file.
        zz::Animator* animator = z->animator();
        ASSERT_TRUE(animator);
        const auto& controller = *animator->runtimeAnimatorController();
        auto clips = animator->currentClips(0);
        ASSERT_FALSE(clips.empty());
        for (const zz::WeightedClip& c : clips) {
            const zz::AnimationClip& clip = *controller.clips[static_cast<size_t>(c.clipIndex)];
            const std::string& name = clip.assetName();
            ASSERT_EQ(name.rfind("animation/zombie/", 0), 0u) << name;
            const std::string stem = name.substr(17, name.find('.') - 17);
            auto source = zz::Assets::load<zz::AnimationClip>("models/zombie_a.glb#" + stem);
            ASSERT_TRUE(source) << stem;
            ASSERT_FALSE(clip.tracks.empty()) << name;
            // The model's keys, less the Root joint's track, which became the root motion.
            EXPECT_EQ(clip.tracks.size() + 1, source->tracks.size()) << name;
            const zz::BoneTrack* hips = clip.findTrack("Hips");
            ASSERT_TRUE(hips);
            EXPECT_EQ(hips->rotation.keys.size(), source->findTrack("Hips")->rotation.keys.size());
        }
        // The eleven bodies are on skin joints and sit where those joints are now.
        ASSERT_EQ(z->bodyParts().size(), 11u);
        for (const auto& body : z->bodyParts()) {
            ASSERT_TRUE(body.get());
            zz::Transform& bone = body->transform();
            EXPECT_TRUE(boneSet.count(&bone)) << bone.gameObject().name() << " is not a joint of the model's skin";
            const zz::Vector3 d = body->position() - bone.position();
            EXPECT_LT(glm::length(d), 1e-3f) << bone.gameObject().name();
        }
    }
}

}  // namespace

namespace {

// Two zombies of one model share its mesh, materials and textures and their animator's
// controller with its clips: a horde costs one copy of each.
TEST(ArenaModelZombie, ZombiesOfOneModelShareMeshMaterialsTexturesAndClips) {
    aitest::ZombieTestWorld w;
    nlohmann::json scene = aitest::readJson("scenes/arena.json");
    nlohmann::json copy;
    for (const auto& o : scene["objects"])
        if (o.value("name", "") == "Zombie Patrol Group") copy = o;
    ASSERT_FALSE(copy.is_null());
    copy["name"] = "Second Patrol Group";
    copy["position"] = {6.0f, 0.0f, -8.0f};
    copy["set"]["Zombie"]["name"] = "Second Patrol";
    scene["objects"].push_back(copy);
    w.load(scene);
    w.frames(2);
    std::vector<game::AIZombieStateMachine*> patrols;
    w.world.forEachObject([&](zz::GameObject& o) {
        auto* z = o.getComponent<game::AIZombieStateMachine>();
        if (z && (o.name() == "Zombie Patrol" || o.name() == "Second Patrol")) patrols.push_back(z);
        return true;
    });
    ASSERT_EQ(patrols.size(), 2u);
    auto renderers = [](game::AIZombieStateMachine* z) {
        return z->gameObject().getComponentsInChildren<zz::SkinnedMeshRenderer>();
    };
    const auto a = renderers(patrols[0]);
    const auto b = renderers(patrols[1]);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->sharedMesh(), b[i]->sharedMesh()) << "mesh " << i;
        ASSERT_TRUE(a[i]->sharedMaterial());
        EXPECT_EQ(a[i]->sharedMaterial(), b[i]->sharedMaterial()) << "material " << i;
        EXPECT_EQ(a[i]->sharedMaterial()->mainTexture(), b[i]->sharedMaterial()->mainTexture()) << "texture " << i;
    }
    zz::Animator* first = patrols[0]->animator();
    zz::Animator* second = patrols[1]->animator();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->runtimeAnimatorController(), second->runtimeAnimatorController())
        << "one controller, so one copy of its clips";
}

}  // namespace
