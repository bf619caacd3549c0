#pragma once
// On an animation state that hits must not interrupt with a hit reaction: sets the zombie's
// cinematicEnabled to OnEnter when the state is entered and to OnExit when it is left. It
// keeps no memory; the last state entered or left with such a link decides the flag.
#include "game/ai/AIStateMachineLink.h"

namespace game {

class CinematicEnabler : public AIStateMachineLink {
    ZZ_COMPONENT(CinematicEnabler, AIStateMachineLink)

    bool OnEnter = false;
    bool OnExit = false;

    void onStateEnter(zz::Animator& animator, const zz::AnimatorStateInfo& state, int layerIndex) override;
    void onStateExit(zz::Animator& animator, const zz::AnimatorStateInfo& state, int layerIndex) override;
};

}  // namespace game
