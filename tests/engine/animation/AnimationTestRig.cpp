/*
 * Implements the rig and the recording behaviours that the animation tests share. A test gets a
 * controller from inline JSON or from the test content, builds a Rig on it and steps the rig's
 * world. The animator then calls the behaviours, which write what they saw into lists the test
 * reads. The state log and the active count are shared by the whole process, so entries from
 * earlier tests remain until cleared.
 */
#include "AnimationTestRig.h"
#include "engine/core/Fields.h"
#include <gtest/gtest.h>

namespace animtest {

std::vector<std::string>& stateLog() {
    static std::vector<std::string> log;
    return log;
}

ZZ_DEFINE_COMPONENT(RecordingBehaviour) {
    type.field("label", &RecordingBehaviour::label);
    type.field("weight", &RecordingBehaviour::weight);
}

// The sum of the weights of the states now entered. Enter adds and exit subtracts, so it returns
// to its old value only if each entry is matched by an exit with the same weight.
int& RecordingBehaviour::activeCount() {
    static int count = 0;
    return count;
}

void RecordingBehaviour::onStateEnter(zz::Animator&, const zz::AnimatorStateInfo&, int) {
    stateLog().push_back("enter " + label);
    activeCount() += weight;
}

void RecordingBehaviour::onStateUpdate(zz::Animator&, const zz::AnimatorStateInfo&, int) {
    stateLog().push_back("update " + label);
}

void RecordingBehaviour::onStateExit(zz::Animator&, const zz::AnimatorStateInfo&, int) {
    stateLog().push_back("exit " + label);
    activeCount() -= weight;
}

ZZ_DEFINE_COMPONENT(SwitchOffBehaviour) {}

void SwitchOffBehaviour::onStateEnter(zz::Animator& animator, const zz::AnimatorStateInfo&, int) {
    animator.setEnabled(false);
}

ZZ_DEFINE_COMPONENT(MotionTaker) {}

void MotionTaker::onAnimatorMove() {
    auto* a = getComponent<zz::Animator>();
    deliveries.push_back({a->deltaPosition(), a->deltaRotation(), a->velocity(), a->rootRotation()});
}

ZZ_DEFINE_COMPONENT(HeadAimer) {}

void HeadAimer::onAnimatorIK(int layer) {
    layers.push_back(layer);
    auto* a = getComponent<zz::Animator>();
    a->setLookAtPosition(target);
    a->setLookAtWeight(weight, bodyWeight, 1.0f, clampWeight);
}

// Clip events find their receivers by these strings, so they must match the function names in the
// clip files.
ZZ_DEFINE_COMPONENT(EventRecorder) {
    type.message("FootStep", &EventRecorder::FootStep);
    type.message("AttackSwing", &EventRecorder::AttackSwing);
    type.message("ejectshell", &EventRecorder::ejectshell);
    type.message("DrawStarted", &EventRecorder::DrawStarted);
    type.message("DrawFinished", &EventRecorder::DrawFinished);
}

std::shared_ptr<zz::AnimatorController> controllerFrom(const std::string& json) {
    useTestContent();
    return zz::parseController(json, "inline.controller.json");
}

std::shared_ptr<zz::AnimatorController> humanoidController() {
    useTestContent();
    std::string error;
    auto c = zz::Assets::load<zz::AnimatorController>("animation/test/humanoid.controller.json", &error);
    EXPECT_TRUE(c) << error;
    return c;
}

// The bones are built before the animator gets its controller, because bones added after binding
// are not posed until a rebind.
Rig::Rig(std::shared_ptr<zz::AnimatorController> controller) {
    useTestContent();
    object = world.createGameObject("Zombie");
    zz::Skeleton::humanoid().instantiate(object->transform());
    animator = object->addComponent<zz::Animator>();
    animator->setRuntimeAnimatorController(std::move(controller));
}

void Rig::frames(int count, float dt) {
    for (int i = 0; i < count; ++i) world.runFrame(dt);
}

// Searches depth first from the object itself, taking the last child first, and returns null if no
// name matches.
zz::Transform* Rig::bone(const char* name) const {
    zz::Transform* found = nullptr;
    std::vector<zz::Transform*> stack{&object->transform()};
    while (!stack.empty() && !found) {
        zz::Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject().name() == name) found = t;
        for (zz::Transform* c : t->children()) stack.push_back(c);
    }
    return found;
}

}  // namespace animtest
