#pragma once
#include "engine/animation/AnimationClip.h"

namespace zz {

class GameObject;

// Delivers a clip event to the animated object, as its by-name call: every component with a
// receiver of that name and argument kind runs it, and a behaviour that has a routine of that
// name instead starts the routine (a weapon clip starting the case ejection). Nothing happens
// on an inactive object or when nobody answers.
void deliverClipEvent(GameObject& object, const ClipEvent& event);

}  // namespace zz
