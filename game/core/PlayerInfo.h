#pragma once
#include "engine/core/Handle.h"

namespace zz {
class Camera;
class CapsuleCollider;
class Collider;
}  // namespace zz

namespace game {

class CharacterManager;

// What a zombie needs to know about the player behind a collider it touched: filled by the
// player's CharacterManager at start-up and kept by the scene registry under the collider's id.
// Handles read null once their target is destroyed, so a stale record is safe to hold.
struct PlayerInfo {
    zz::Handle<zz::Collider> collider;
    zz::Handle<CharacterManager> characterManager;
    zz::Handle<zz::Camera> camera;
    zz::Handle<zz::CapsuleCollider> meleeTrigger;
};

}  // namespace game
