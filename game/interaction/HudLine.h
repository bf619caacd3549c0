#pragma once
// A HUD element the interaction components write to: an object with a text (on itself or a
// child) and the shared fade. Every part is optional; a missing one is skipped.
#include "engine/core/Handle.h"
#include <string>

namespace zz {
class GameObject;
class Text;
class World;
}  // namespace zz

namespace game {

class NOX_UIFade;

class HudLine {
public:
    HudLine() = default;
    explicit HudLine(zz::GameObject* object) { bind(object); }
    // The object of that name in the world, or nothing.
    static HudLine named(zz::World& world, const std::string& name);

    void bind(zz::GameObject* object);
    bool bound() const;
    zz::GameObject* object() const { return _object.get(); }

    void setText(const std::string& text) const;
    std::string text() const;
    void fadeIn() const;
    void fadeOut() const;
    // The text, then the fade in.
    void show(const std::string& text) const;

private:
    zz::Handle<zz::GameObject> _object;
    zz::Handle<zz::Text> _text;
    zz::Handle<NOX_UIFade> _fade;
};

}  // namespace game
