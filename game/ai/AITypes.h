#pragma once
// The AI's enumerations. Their numbers are passed to the animator ("State") and stored in
// scene files, so they are fixed: never renumber them.
#include <cstdint>
#include <string_view>

namespace game {

enum class AIStateType : int32_t {
    None = 0,
    Idle = 1,
    Alerted = 2,
    Patrol = 3,
    Attack = 4,
    Feeding = 5,
    Pursuit = 6,
    Dead = 7,
};
inline constexpr int kAIStateTypeCount = 8;

enum class AITargetType : int32_t {
    None = 0,           // no target / no threat
    Waypoint = 1,       // a waypoint of the zombie's waypoint network
    Visual_Player = 2,  // the player, seen
    Visual_Light = 3,   // the player's flashlight beam volume, seen
    Visual_Food = 4,    // a food object, seen
    Audio = 5,          // a noise volume, heard
};

enum class AITriggerEventType : int32_t { Enter = 0, Stay = 1, Exit = 2 };

// Which axis of the ragdoll's root bone points out of the zombie's front (chest).
enum class AIBoneAlignmentType : int32_t {
    XAxis = 0,
    YAxis = 1,
    ZAxis = 2,
    XAxisInverted = 3,
    YAxisInverted = 4,
    ZAxisInverted = 5,
};

// Who drives a zombie's skeleton.
enum class AIBoneControlType : int32_t {
    Animated = 0,       // the animator
    Ragdoll = 1,        // physics drives the body parts
    RagdollToAnim = 2,  // blending from the last ragdoll pose back into the animation
};

constexpr std::string_view toString(AIStateType t) {
    switch (t) {
    case AIStateType::None: return "None";
    case AIStateType::Idle: return "Idle";
    case AIStateType::Alerted: return "Alerted";
    case AIStateType::Patrol: return "Patrol";
    case AIStateType::Attack: return "Attack";
    case AIStateType::Feeding: return "Feeding";
    case AIStateType::Pursuit: return "Pursuit";
    case AIStateType::Dead: return "Dead";
    }
    return "?";
}

constexpr std::string_view toString(AITargetType t) {
    switch (t) {
    case AITargetType::None: return "None";
    case AITargetType::Waypoint: return "Waypoint";
    case AITargetType::Visual_Player: return "Visual_Player";
    case AITargetType::Visual_Light: return "Visual_Light";
    case AITargetType::Visual_Food: return "Visual_Food";
    case AITargetType::Audio: return "Audio";
    }
    return "?";
}

}  // namespace game
