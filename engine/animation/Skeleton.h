#pragma once
// A skeleton: bones with a parent and a rest pose, and the humanoid roles some bones play.
// At run time the bones are child transforms of the animated object; this description builds
// them (instantiate) and tells the animator which transform plays which role.
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

class Transform;

enum class HumanBodyBones : int {
    Hips,
    Spine,
    Chest,
    UpperChest,
    Neck,
    Head,
    Jaw,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    LeftToes,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    RightToes,
    LastBone
};

inline constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);

std::string_view humanBoneName(HumanBodyBones bone);
std::optional<HumanBodyBones> humanBoneFromName(std::string_view name);

struct SkeletonBone {
    std::string name;
    int parent = -1;  // index of the parent bone; -1: a direct child of the animated object
    Vector3 position{0.0f};
    Quaternion rotation{1, 0, 0, 0};
    std::optional<HumanBodyBones> role;
};

class Skeleton : public Asset {
public:
    std::vector<SkeletonBone> bones;  // parents come before their children

    int findBone(std::string_view name) const;
    // Index of the bone playing a role, -1 when none does.
    int humanBone(HumanBodyBones role) const;
    bool isHuman() const { return humanBone(HumanBodyBones::Hips) >= 0 && humanBone(HumanBodyBones::Head) >= 0; }

    // Creates the bones as child objects of root in their rest pose; returns them by index.
    std::vector<Transform*> instantiate(Transform& root) const;

    // A 20-bone humanoid standing on the origin, facing +z, `height` tall: hips, spine,
    // two chest bones, neck, head, shoulders, arms, hands, legs and feet, each bone named after its role.
    static Skeleton humanoid(float height = 1.8f);

    // Checks parents and names; throws AnimationFileError naming `file`.
    void finish(const std::string& file);
};

using SkeletonPtr = std::shared_ptr<const Skeleton>;

}  // namespace zz
