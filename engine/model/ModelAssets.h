#pragma once
// Models by content name: Assets::load<Model>("models/zombie_a.glb"), and their parts by
// "file#part" names, so fields of other modules can name them:
//   AnimationClip  "models/zombie_a.glb#walk"      a clip by its animation name
//   Mesh           "models/zombie_a.glb#Body"      a mesh's first primitive ("#Body:1" the second)
//   Material       "models/zombie_a.glb#Skin"      a material by name
//   TriangleMesh   "models/level.glb#Walls"        every primitive of a mesh, for MeshCollider
// An object entry with "model": "models/zombie_a.glb" builds the model's nodes below it.
#include "engine/model/Model.h"
#include <memory>
#include <string>

namespace zz {

// Registered when the model library loads; safe to call again.
void registerModelAssetLoaders();

}  // namespace zz
