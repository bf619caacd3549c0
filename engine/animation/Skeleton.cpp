/*
 * Builds, searches and checks a skeleton held as a flat list of bones. A bone's index ties
 * everything together: parents refer to it, lookups return it, and instantiate returns the created
 * transforms in the same order. instantiate relies on parents coming before their children, which
 * finish enforces by throwing at the first bone that breaks a rule. The built-in humanoid gets
 * that order from the sequence in which it adds its bones.
 */
#include "engine/animation/Skeleton.h"
#include "engine/animation/AnimationFileError.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <unordered_set>

namespace zz {

namespace {
// Indexed by the HumanBodyBones value, so the order must match the enum exactly; a swapped pair
// would give bones the wrong role without any error.
constexpr std::array<std::string_view, kHumanBoneCount> kHumanBoneNames = {
    "Hips",          "Spine",         "Chest",         "UpperChest",   "Neck",          "Head",
    "Jaw",           "LeftShoulder",  "LeftUpperArm",  "LeftLowerArm", "LeftHand",      "RightShoulder",
    "RightUpperArm", "RightLowerArm", "RightHand",     "LeftUpperLeg", "LeftLowerLeg",  "LeftFoot",
    "LeftToes",      "RightUpperLeg", "RightLowerLeg", "RightFoot",    "RightToes"};
}  // namespace

// An out-of-range value, LastBone included, yields an empty view instead of reading past the
// table.
std::string_view humanBoneName(HumanBodyBones bone) {
    int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? kHumanBoneNames[static_cast<size_t>(i)] : std::string_view{};
}

// The match is exact and case-sensitive, so "hips" gives nullopt.
std::optional<HumanBodyBones> humanBoneFromName(std::string_view name) {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (kHumanBoneNames[static_cast<size_t>(i)] == name) return static_cast<HumanBodyBones>(i);
    return std::nullopt;
}

int Skeleton::findBone(std::string_view name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

// A bone without a role never matches, since an empty optional differs from every role.
int Skeleton::humanBone(HumanBodyBones role) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].role == role) return static_cast<int>(i);
    return -1;
}

std::vector<Transform*> Skeleton::instantiate(Transform& root) const {
    std::vector<Transform*> made;
    made.reserve(bones.size());
    World& world = root.gameObject().world();
    for (const SkeletonBone& b : bones) {
        // The parent's transform is read back from the list being filled, so a parent listed after
        // its child would index past the end. A negative parent hangs the bone directly under
        // root.
        Transform* parent = b.parent >= 0 ? made[static_cast<size_t>(b.parent)] : &root;
        GameObject* go = world.createGameObject(b.name, parent);
        go->transform().setLocalPosition(b.position);
        go->transform().setLocalRotation(b.rotation);
        made.push_back(&go->transform());
    }
    return made;
}

Skeleton Skeleton::humanoid(float height) {
    // Proportions of a standing adult, in fractions of the height.
    const float h = height;
    Skeleton s;
    // Finds the parent by name among the bones added so far, so a parent must be added first; a
    // name not found gives -1 and would attach the bone to the root.
    auto add = [&](HumanBodyBones role, std::string_view parent, Vector3 localPosition) {
        SkeletonBone b;
        b.name = std::string(humanBoneName(role));
        b.parent = parent.empty() ? -1 : s.findBone(parent);
        b.position = localPosition * h;
        b.role = role;
        s.bones.push_back(std::move(b));
    };
    using B = HumanBodyBones;
    // Offsets add up along the chain: the head joint sits at 0.53 + 0.06 + 0.1 + 0.08 + 0.09 +
    // 0.05 = 0.91 of the height.
    add(B::Hips, "", {0.0f, 0.53f, 0.0f});
    add(B::Spine, "Hips", {0.0f, 0.06f, 0.0f});
    add(B::Chest, "Spine", {0.0f, 0.1f, 0.0f});
    add(B::UpperChest, "Chest", {0.0f, 0.08f, 0.0f});
    add(B::Neck, "UpperChest", {0.0f, 0.09f, 0.0f});
    add(B::Head, "Neck", {0.0f, 0.05f, 0.0f});
    for (float side : {-1.0f, 1.0f}) {
        bool left = side < 0.0f;
        std::string_view shoulder = left ? "LeftShoulder" : "RightShoulder";
        std::string_view upperArm = left ? "LeftUpperArm" : "RightUpperArm";
        std::string_view lowerArm = left ? "LeftLowerArm" : "RightLowerArm";
        std::string_view upperLeg = left ? "LeftUpperLeg" : "RightUpperLeg";
        std::string_view lowerLeg = left ? "LeftLowerLeg" : "RightLowerLeg";
        add(left ? B::LeftShoulder : B::RightShoulder, "UpperChest", {side * 0.03f, 0.04f, 0.0f});
        add(left ? B::LeftUpperArm : B::RightUpperArm, shoulder, {side * 0.09f, 0.0f, 0.0f});
        add(left ? B::LeftLowerArm : B::RightLowerArm, upperArm, {0.0f, -0.17f, 0.0f});
        add(left ? B::LeftHand : B::RightHand, lowerArm, {0.0f, -0.15f, 0.0f});
        // From the hips at 0.53 the leg drops 0.03, 0.24 and 0.23, leaving the foot joint at 0.03
        // of the height.
        add(left ? B::LeftUpperLeg : B::RightUpperLeg, "Hips", {side * 0.05f, -0.03f, 0.0f});
        add(left ? B::LeftLowerLeg : B::RightLowerLeg, upperLeg, {0.0f, -0.24f, 0.0f});
        add(left ? B::LeftFoot : B::RightFoot, lowerLeg, {0.0f, -0.23f, 0.0f});
    }
    return s;
}

void Skeleton::finish(const std::string& file) {
    std::unordered_set<std::string> seen;
    std::vector<bool> roleTaken(kHumanBoneCount, false);
    for (size_t i = 0; i < bones.size(); ++i) {
        const SkeletonBone& b = bones[i];
        std::string place = "bones[" + std::to_string(i) + "]";
        if (b.name.empty()) throw AnimationFileError(file, place + ".name", "must not be empty");
        // Names must be unique because findBone returns only the first match.
        if (!seen.insert(b.name).second)
            throw AnimationFileError(file, place + ".name", "bone \"" + b.name + "\" appears twice");
        // This also refuses a bone that is its own parent, and so rules out cycles. A negative
        // index passes as a root bone.
        if (b.parent >= static_cast<int>(i))
            throw AnimationFileError(file, place + ".parent", "the parent must be listed before the bone");
        if (b.role) {
            auto r = static_cast<size_t>(*b.role);
            if (roleTaken[r])
                throw AnimationFileError(file, place + ".humanoid",
                                         "role \"" + std::string(humanBoneName(*b.role)) + "\" is taken twice");
            roleTaken[r] = true;
        }
    }
}

}  // namespace zz
