#pragma once
// A mark left on a surface (a bullet hole, a blood splash): the renderer on its object, usually
// a quad lying on the surface, is shown at full strength for `lifetime` minus `fadeTime`
// seconds, then fades out, and its renderer is switched off when the time is up. Reactivating
// the object starts the mark afresh, so a pool of marks can reuse the same objects.
#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include <memory>

namespace zz {

class Material;
class Renderer;

class Decal final : public Behaviour {
    ZZ_COMPONENT(Decal, Behaviour)

    float lifetime() const { return _lifetime; }
    void setLifetime(float seconds) { _lifetime = seconds; }
    float fadeTime() const { return _fadeTime; }
    void setFadeTime(float seconds) { _fadeTime = seconds; }
    float age() const { return _age; }
    // The strength the mark is drawn with now, 1 (fresh) to 0 (gone).
    float opacity() const;
    // The opacity of a mark of this age, for any lifetime and fade time.
    static float OpacityAt(float age, float lifetime, float fadeTime);

protected:
    void onEnable() override;
    void update() override;

private:
    void applyOpacity();

    float _lifetime = 20.0f;
    float _fadeTime = 4.0f;
    float _age = 0.0f;
    float _baseAlpha = 1.0f;
    Handle<Renderer> _renderer;
    std::shared_ptr<Material> _material;  // this mark's own copy, so fading one leaves the others
};

}  // namespace zz
