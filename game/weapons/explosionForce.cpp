/*
 * Performs a whole explosion once, in start: it turns the object, books its removal, plays a sound
 * and then applies force and damage. Nothing runs per frame afterwards; the object stays only
 * until waitTime has passed.
 */
#include "game/weapons/explosionForce.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace game {

ZZ_DEFINE_COMPONENT(explosionForce) {
    type.field("radius", &explosionForce::radius).range(0.0f, 1000.0f);
    type.field("power", &explosionForce::power);
    type.field("waitTime", &explosionForce::waitTime).range(0.0f, 3600.0f);
    type.field("damage", &explosionForce::damage);
    type.field("explodeSounds", &explosionForce::explodeSounds);
    type.field("myrotation", &explosionForce::myrotation);
    type.state("_soundPlayed", &explosionForce::_soundPlayed);
}

void explosionForce::start() {
    transform().setRotation(zz::math::euler(myrotation));
    myaudio = getComponent<zz::AudioSource>();
    // Booked before the sound and the blast, so the object is removed even when playSound returns
    // early.
    world().destroy(&gameObject(), waitTime);
    playSound();
    blast();
}

void explosionForce::playSound() {
    // The first sound of the list is never chosen, so a list needs two or more; with fewer
    // the explosion is silent rather than reading outside the list.
    const int count = static_cast<int>(explodeSounds.size());
    if (count < 2) return;
    _soundPlayed = zz::Random::range(1, count);
    zz::AudioSource* source = myaudio.get();
    if (!source) return;
    source->setClip(explodeSounds[static_cast<size_t>(_soundPlayed)]);
    // Varies the pitch a little between explosions; a random value of 0.5 gives 0.95.
    source->setPitch(0.9f + 0.1f * zz::Random::value());
    source->play();
}

void explosionForce::blast() {
    const zz::Vector3 centre = transform().position();
    // Damage is the same at any distance and is sent once for each collider found, so a target
    // with two colliders in reach gets it twice. Only a body on the collider's own object is
    // pushed, while the message also travels up to its parents.
    for (zz::Collider* collider : world().system<zz::PhysicsWorld>().overlapSphere(centre, radius)) {
        zz::GameObject& object = collider->gameObject();
        if (zz::Rigidbody* body = object.getComponent<zz::Rigidbody>())
            body->addExplosionForce(power, centre, radius, 3.0f);
        object.sendMessageUpwards("Damage", damage);
    }
}

}  // namespace game
