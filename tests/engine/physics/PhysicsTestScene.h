/*
 * Gives each test a fresh World and builders that stack: object() places a GameObject, box() and
 * sphere() add a collider to one, and body() adds a Rigidbody to a collider's object. Time passes
 * only in steps(), so a test arranges its scene, steps, then reads what the log components
 * gathered or queries physics directly.
 */
#pragma once
// Helpers for physics tests: a real world stepped one physics step per frame, objects with
// colliders, and behaviours that record the callbacks they receive.
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zz::phystest {

// One frame is exactly one physics step.
constexpr float kStep = 0.02f;

// Records every trigger callback as "enter:other", "stay:other" or "exit:other".
class TriggerLog : public Behaviour {
    ZZ_COMPONENT(TriggerLog, Behaviour)
    std::vector<std::string> events;
    void onTriggerEnter(Collider& other) override { events.push_back("enter:" + other.gameObject().name()); }
    void onTriggerStay(Collider& other) override { events.push_back("stay:" + other.gameObject().name()); }
    void onTriggerExit(Collider& other) override { events.push_back("exit:" + other.gameObject().name()); }
    // Matches the whole string, so "enter:bone" counts neither exits nor other names; objects
    // sharing a name are counted together.
    int count(const std::string& e) const {
        int n = 0;
        for (const auto& x : events) n += x == e;
        return n;
    }
};

class CollisionLog : public Behaviour {
    ZZ_COMPONENT(CollisionLog, Behaviour)
    std::vector<Collision> collisions;
    // Stores a copy, so the record can be read after the callback returns.
    void onCollisionEnter(const Collision& c) override { collisions.push_back(c); }
};

class ControllerHitLog : public Behaviour {
    ZZ_COMPONENT(ControllerHitLog, Behaviour)
    std::vector<ControllerColliderHit> hits;
    void onControllerColliderHit(const ControllerColliderHit& h) override { hits.push_back(h); }
};

class PhysicsScene : public ::testing::Test {
protected:
    // Done in the constructor so that a derived fixture can override SetUp without calling the
    // base and still find physics set.
    PhysicsScene() { physics = &world.system<PhysicsWorld>(); }

    void steps(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(kStep);
    }

    // Position and layer are in place before box() or sphere() adds its collider.
    GameObject* object(const std::string& name, const Vector3& at, int layer = 0) {
        GameObject* go = world.createGameObject(name);
        go->transform().setPosition(at);
        go->setLayer(layer);
        return go;
    }
    // size holds full edge lengths: the floor, 1 high and centred at y = -0.5, spans -1 to 0.
    BoxCollider* box(const std::string& name, const Vector3& at, const Vector3& size, int layer = 0) {
        auto* c = object(name, at, layer)->addComponent<BoxCollider>();
        c->setSize(size);
        return c;
    }
    SphereCollider* sphere(const std::string& name, const Vector3& at, float radius, int layer = 0) {
        auto* c = object(name, at, layer)->addComponent<SphereCollider>();
        c->setRadius(radius);
        return c;
    }
    // A 40 x 40 floor whose top is at y = 0.
    BoxCollider* floor() { return box("floor", {0, -0.5f, 0}, {40, 1, 40}); }

    Rigidbody* body(Collider* c, float mass = 1.0f, bool kinematic = false) {
        auto* b = c->gameObject().addComponent<Rigidbody>();
        b->setMass(mass);
        b->setIsKinematic(kinematic);
        return b;
    }

    // physics points at a system of this world, so it must not be used beyond the fixture's life.
    World world;
    PhysicsWorld* physics = nullptr;
};

}  // namespace zz::phystest
