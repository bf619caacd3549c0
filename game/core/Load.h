#pragma once
// The loading scene's one job: at start-up it asks for the level. The level is built at the
// end of this first frame, behind the window's loading bar, which the load moves through its
// stages (reading the file, its models, its objects, their start-up, the navigation bake of
// the level's first frame).
// Time and sound are started again first: the level may be reached from a game-over panel,
// which stopped both, and they outlive scene loads. A level that cannot be loaded (not in the
// build list, or a broken file, both logged) sends the player back to the main menu rather
// than leaving him on the loading screen for good.
#include "engine/core/Behaviour.h"
#include <string>

namespace game {

class Load : public zz::Behaviour {
    ZZ_COMPONENT(Load, zz::Behaviour)

    static constexpr const char* kLevel = "Zazaredu";

protected:
    void start() override;

private:
    zz::Routine BackToMenuIfStillHere();

    // The level's scene; the hospital unless a test build names another.
    std::string _level = kLevel;
};

}  // namespace game
