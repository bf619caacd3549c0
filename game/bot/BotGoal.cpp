/*
 * Registers a goal's editable fields and translates its action word into the enum value that
 * callers can branch on.
 */
#include "game/bot/BotGoal.h"
#include "engine/core/Fields.h"
#include <array>
#include <utility>

namespace game {

ZZ_DEFINE_COMPONENT(BotGoal) {
    type.field("action", &BotGoal::action);
    type.field("target", &BotGoal::target);
    type.field("floor", &BotGoal::floor).range(-10, 10);
}

BotGoal::Action BotGoal::kind() const {
    // The size must match the rows: an extra row does not compile, while a missing one leaves a
    // null name for the loop to compare with.
    static const std::array<std::pair<const char*, Action>, 7> names{{{"walk", Action::Walk},
                                                                       {"take", Action::Take},
                                                                       {"open", Action::Open},
                                                                       {"call", Action::Call},
                                                                       {"ride", Action::Ride},
                                                                       {"clear", Action::Clear},
                                                                       {"exit", Action::Exit}}};
    for (const auto& [name, kind] : names)
        if (action == name) return kind;
    // Words match exactly, in lower case, so "Take" or an empty action ends up here.
    return Action::Unknown;
}

}  // namespace game
