/*
 * Stores the scene's fog and ambient light as component fields. RenderSystem lists the component
 * while it is enabled and asks it for an Environment when drawing.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace zz {

ZZ_DEFINE_COMPONENT(RenderSettings) {
    type.field("fog", &RenderSettings::_fog);
    type.field("fogMode", &RenderSettings::_fogMode);
    type.field("fogColor", &RenderSettings::_fogColor);
    type.field("fogDensity", &RenderSettings::_fogDensity).range(0.0f, 10.0f);
    type.field("fogStartDistance", &RenderSettings::_fogStart);
    // The field names are separate from the member names, so renaming `_fogEnd` leaves
    // "fogEndDistance" as it is.
    type.field("fogEndDistance", &RenderSettings::_fogEnd);
    type.field("ambientLight", &RenderSettings::_ambient);
}

void RenderSettings::onEnable() { world().system<RenderSystem>().add(this); }

void RenderSettings::onDisable() {
    if (auto* rs = world().findSystem<RenderSystem>()) rs->remove(this);
}

// Copies everything but the time, which RenderSystem::environment fills in afterwards.
Environment RenderSettings::environment() const {
    Environment e;
    e.ambient = _ambient;
    e.fog = _fog;
    e.fogMode = _fogMode;
    e.fogColor = _fogColor;
    e.fogDensity = _fogDensity;
    e.fogStart = _fogStart;
    e.fogEnd = _fogEnd;
    return e;
}

}  // namespace zz
