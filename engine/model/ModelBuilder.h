#pragma once
#include "engine/model/Model.h"
#include <vector>

namespace zz {

class GameObject;

// Builds a model's nodes as child objects of `root` (named and posed like the nodes), with a
// mesh renderer on each mesh node, or a skinned mesh renderer whose bones are the objects of
// the skin's joints. A mesh of several primitives draws its first on the node and each further
// one on a child named "<node> <k>". Returns the node objects by node index.
std::vector<GameObject*> buildModel(const Model& model, GameObject& root);

}  // namespace zz
