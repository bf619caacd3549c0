#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include <array>
#include <string_view>

namespace zz {

class Collider;
struct Collision;
struct ControllerColliderHit;
class RenderTexture;

// A component with an enabled switch and the per-frame callbacks. A type takes part only in
// the phases whose operation it overrides; a disabled behaviour leaves every phase list but
// still receives by-name messages and direct calls.
class Behaviour : public Component {
public:
    static const TypeInfo& staticType();
    const TypeInfo& type() const override { return staticType(); }

    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled);

    // Routines. Starting runs the routine up to its first wait before returning.
    RoutineHandle startRoutine(Routine routine, std::string_view name = {});
    // Starts this component's routine registered under that name.
    RoutineHandle startRoutine(std::string_view name, const MessageArg& arg = {});
    void stopRoutine(RoutineHandle handle);
    void stopRoutine(std::string_view name);  // every running instance of that name
    void stopAllRoutines();
    bool isRoutineRunning(RoutineHandle handle) const;

    // Timed calls of this component's no-argument receivers, in game time.
    void invoke(std::string_view name, float delay);
    void invokeRepeating(std::string_view name, float delay, float interval);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;

    // The frame's callbacks; override the ones the behaviour needs.
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onGUI() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onControllerColliderHit(const ControllerColliderHit&) {}
    virtual void onAnimatorMove() {}
    virtual void onAnimatorIK(int /*layer*/) {}
    virtual void onRenderImage(RenderTexture& /*source*/, RenderTexture& /*destination*/) {}

private:
    friend class World;
    friend class PhaseList;
    bool _enabled = true;
    // Position in each per-frame phase list, or -1.
    std::array<int32_t, 4> _phaseIndex{-1, -1, -1, -1};
};

}  // namespace zz
