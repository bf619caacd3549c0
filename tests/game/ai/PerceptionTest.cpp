// Perception through the real sensor sphere and the real line-of-sight rays: what becomes the
// step's visual or audio threat, and which stimulus wins within one physics step.
#include "engine/physics/Collider.h"
#include "tests/game/ai/ZombieTestWorld.h"
#include <gtest/gtest.h>

using namespace aitest;
using game::AITargetType;

namespace {

// A zombie "Z" at `at` facing +z with a sensor of radius 10 centred 1.6 above its feet, one
// body part (a box, on "AI Body Part") held at `partAt` relative to it, and an idle state.
json zombie(const std::string& name, zz::Vector3 at, zz::Vector3 partAt, json fields = json::object()) {
    // Both paths start with the zombie's own name, so two zombies in one scene each find their own
    // sensor and hips. The caller's fields are written afterwards and replace a default of the
    // same key.
    json machine = {{"_sensorTrigger", name + "/Sensor"}, {"_rootBone", name + "/Hips"}};
    for (auto& [k, v] : fields.items()) machine[k] = v;
    // Tests below edit this JSON by position: components[0] is the machine, children[0] the sensor
    // and its components[0] the sphere. Keep that order when adding parts.
    return {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components", {{{"type", "AIZombieStateMachine"}, {"fields", machine}}, state(1)}},
            {"children",
             {{{"name", "Sensor"},
               {"components",
                {{{"type", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", 10}, {"center", {0, 1.6, 0}}}}},
                 {{"type", "AISensor"}}}}},
              {{"name", "Hips"},
               {"layer", "AI Body Part"},
               {"tag", "Upper Body"},
               {"position", {partAt.x, partAt.y, partAt.z}},
               {"components",
                {{{"type", "BoxCollider"}, {"fields", {{"size", {0.6, 0.6, 0.3}}}}},
                 {{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}}}}}}}}}};
}

// A kinematic thing with a collider, so it meets the sensor as a moving body.
json thing(const std::string& name, const std::string& tag, const std::string& layer, zz::Vector3 at, json collider) {
    return {{"name", name},
            {"tag", tag},
            {"layer", layer},
            {"position", {at.x, at.y, at.z}},
            {"components", {collider, {{"type", "Rigidbody"}, {"fields", {{"isKinematic", true}}}}}}};
}

// A solid capsule, not a trigger, centred on `at`. Callers therefore pass a point at eye height
// and not one on the ground.
json player(const std::string& name, zz::Vector3 at) {
    return thing(name, "Player", "Player", at,
                 {{"type", "CapsuleCollider"}, {"fields", {{"radius", 0.4}, {"height", 1.8}}}});
}
// The trigger's radius is how far the noise carries, which the hearing cases use as their starting
// range.
json noise(const std::string& name, zz::Vector3 at, float radius) {
    return thing(name, "AI Sound Emitter", "Default", at,
                 {{"type", "SphereCollider"}, {"fields", {{"isTrigger", true}, {"radius", radius}}}});
}
// The box is centred on `at` and runs half its length to either side along z. The object is always
// named "Beam", the name the ordered-contact cases look up.
json light(zz::Vector3 at, float length) {
    return thing("Beam", "Flash Light", "Default", at,
                 {{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}, {"size", {1, 1, length}}}}});
}
json food(const std::string& name, zz::Vector3 at) {
    return thing(name, "AI Food", "Visual Aggravator", at,
                 {{"type", "BoxCollider"}, {"fields", {{"size", {0.3, 0.3, 0.3}}}}});
}
// Two metres square and thin along z, so it blocks a ray running forwards. It has no rigidbody and
// carries no tag.
json wall(zz::Vector3 at) {
    return {{"name", "Wall"},
            {"position", {at.x, at.y, at.z}},
            {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {2, 2, 0.2}}}}}}}};
}

const zz::Vector3 kPartAside{3, 0.3f, 0};  // out of every ray's way
// Same height as the sensor's centre in zombie(). Stimuli are placed relative to it, so the
// offsets in the tables are distances from the sensor of a zombie standing at the origin.
const zz::Vector3 kEye{0, 1.6f, 0};

struct Perceived {
    AITargetType visual, audio;
    std::string visualName, audioName;
};

// Builds a fresh world, runs one frame and reads what the zombie named "Z" noticed. The names are
// copied into strings because the colliders go away with the world on return. A threat without a
// collider gives an empty name.
Perceived perceive(json objects) {
    ZombieTestWorld w;
    w.loadObjects(std::move(objects));
    w.frame();
    game::AIZombieStateMachine* z = w.zombie("Z");
    auto name = [](const game::AITarget& t) { return t.collider() ? t.collider()->gameObject().name() : ""; };
    return {z->VisualThreat.type(), z->AudioThreat.type(), name(z->VisualThreat), name(z->AudioThreat)};
}

}  // namespace

TEST(Perception, ThePlayerIsSeenInsideTheConeWithinSightRangeWithNothingInTheWay) {
    struct Case {
        const char* name;
        json objects;
        bool seen;
    };
    // Puts the diagonal player 4 m away like the one straight ahead: 0.7071 * 4 = 2.83 along x and
    // along z. Distance is then not the reason for missing him, only the angle.
    const float s45 = std::sqrt(0.5f) * 4.0f;
    // Sight reaches 5 m here, half the sensor's radius of 10, so 4 is in range and 6 is not. The
    // cone counts half to either side: 180 degrees just includes a player at 90, 178 ends at 89,
    // and the default 50 ends at 25. The other zombie stands at x = 8 with its part at -8, which
    // puts that part on the ray, 1.5 m ahead of Z.
    Case cases[] = {
        {"straight ahead", {zombie("Z", {}, kPartAside), player("P", kEye + zz::Vector3(0, 0, 4))}, true},
        {"exactly at half the field of view", {zombie("Z", {}, kPartAside, {{"_fov", 180}}), player("P", kEye + zz::Vector3(4, 0, 0))},
         true},
        {"one degree outside it",
         {zombie("Z", {}, kPartAside, {{"_fov", 178}}), player("P", kEye + zz::Vector3(4, 0, 0))}, false},
        {"45 degrees off with the default 50 degree cone", {zombie("Z", {}, kPartAside), player("P", kEye + zz::Vector3(s45, 0, s45))},
         false},
        {"inside the sensor but beyond the sight ray", {zombie("Z", {}, kPartAside), player("P", kEye + zz::Vector3(0, 0, 6))},
         false},
        {"behind a wall", {zombie("Z", {}, kPartAside), wall(kEye + zz::Vector3(0, 0, 2)), player("P", kEye + zz::Vector3(0, 0, 4))},
         false},
        {"past its own body part", {zombie("Z", {}, {0, 1.6f, 1.5f}), player("P", kEye + zz::Vector3(0, 0, 4))}, true},
        {"past another zombie's body part",
         {zombie("Z", {}, kPartAside), zombie("Other", {8, 0, 0}, {-8, 1.6f, 1.5f}), player("P", kEye + zz::Vector3(0, 0, 4))},
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Perceived p = perceive(c.objects);
        EXPECT_EQ(p.visual, c.seen ? AITargetType::Visual_Player : AITargetType::None);
    }
}

TEST(Perception, OfTwoVisiblePlayersTheNearerOneIsTheThreat) {
    // Both loading orders are tried, so the result can't come from which player was met first.
    // They stand on opposite sides of the centre line, which keeps the nearer capsule off the ray
    // to the farther one.
    for (bool nearerFirst : {true, false}) {
        json near = player("Near", kEye + zz::Vector3(0.5f, 0, 2.5f)), far = player("Far", kEye + zz::Vector3(-0.5f, 0, 4));
        Perceived p = perceive({zombie("Z", {}, kPartAside), nearerFirst ? near : far, nearerFirst ? far : near});
        EXPECT_EQ(p.visualName, "Near");
    }
}

TEST(Perception, ANoiseIsHeardWithinRadiusOverTwoMinusHearing) {
    struct Case {
        float hearing, distance;
        bool heard;
    };
    // With a radius of 10 the limits are 10 / (2 - 1) = 10, 10 / 1.5 = 6.67 and 10 / 2 = 5. The
    // pairs at hearing 0.5 and 0 lie just inside and just outside their limit.
    for (const Case& c : {Case{1.0f, 9.9f, true}, Case{0.5f, 9.9f, false}, Case{0.5f, 6.6f, true},
                          Case{0.5f, 6.8f, false}, Case{0.0f, 4.9f, true}, Case{0.0f, 5.1f, false}}) {
        SCOPED_TRACE(testing::Message() << "hearing " << c.hearing << " at " << c.distance);
        Perceived p = perceive({zombie("Z", {}, kPartAside, {{"_hearing", c.hearing}}),
                                noise("N", kEye + zz::Vector3(c.distance, 0, 0), 10.0f)});
        EXPECT_EQ(p.audio, c.heard ? AITargetType::Audio : AITargetType::None);
    }
}

TEST(Perception, TheNearerNoiseWinsAndANoiseOfNoSizeIsNeverHeard) {
    Perceived p = perceive({zombie("Z", {}, kPartAside), noise("Far", kEye + zz::Vector3(5, 0, 0), 10.0f),
                            noise("Near", kEye + zz::Vector3(-2, 0, 0), 10.0f)});
    EXPECT_EQ(p.audioName, "Near");
    // Distance and radius are both zero here, so a plain ratio of the two would be undefined. The
    // noise has to come out as unheard even though it sits at the sensor's centre.
    p = perceive({zombie("Z", {}, kPartAside), noise("Point", kEye, 0.0f)});
    EXPECT_EQ(p.audio, AITargetType::None);
}

TEST(Perception, ABeamIsNoticedWithinTheFractionOfItsLengthThatSightAndIntelligenceAllow) {
    struct Case {
        float distance;
        bool noticed;
    };
    // The limit is half of the 20 m beam, 10 m, measured to the beam's centre. At 10.1 its near
    // end is still only 0.1 m from the eye, so the beam overlaps the sensor and is turned down by
    // distance, not for want of contact.
    for (const Case& c : {Case{9.9f, true}, Case{10.1f, false}}) {
        SCOPED_TRACE(c.distance);
        // Behind the zombie: a light needs no line of sight and no cone.
        Perceived p = perceive({zombie("Z", {}, kPartAside), light(kEye + zz::Vector3(0, 0, -c.distance), 20.0f)});
        EXPECT_EQ(p.visual, c.noticed ? AITargetType::Visual_Light : AITargetType::None);
    }
    Perceived p = perceive({zombie("Z", {}, kPartAside), light(kEye + zz::Vector3(0, 0, -1), 0.0f)});
    EXPECT_EQ(p.visual, AITargetType::None);  // a beam of no length
}

// A beam counts within the smaller of the two fractions, sight and intelligence, of its length
// as the object's scale makes it.
TEST(Perception, ABeamHasTwoLimitsAndItsLengthFollowsItsScale) {
    struct Case {
        const char* name;
        float sight, intelligence, boxLength, scaleZ, distance;
        bool noticed;
    };
    // In the first four rows the smaller fraction gives 0.3 * 20 = 6 whichever of the two it is.
    // In the last two the length is 10 * 2 = 20 and the limit 0.5 * 20 = 10; taking the unscaled
    // box would give 5 and lose the beam at 9.9.
    for (const Case& c : {Case{"intelligence the nearer limit, inside", 0.5f, 0.3f, 20, 1, 5.9f, true},
                          Case{"intelligence the nearer limit, beyond", 0.5f, 0.3f, 20, 1, 6.1f, false},
                          Case{"sight the nearer limit, inside", 0.3f, 0.5f, 20, 1, 5.9f, true},
                          Case{"sight the nearer limit, beyond", 0.3f, 0.5f, 20, 1, 6.1f, false},
                          Case{"a short box scaled to twenty, inside", 0.5f, 0.5f, 10, 2, 9.9f, true},
                          Case{"a short box scaled to twenty, beyond", 0.5f, 0.5f, 10, 2, 10.1f, false}}) {
        SCOPED_TRACE(c.name);
        json beam = light(kEye + zz::Vector3(0, 0, -c.distance), c.boxLength);
        beam["scale"] = {1, 1, c.scaleZ};
        Perceived p =
            perceive({zombie("Z", {}, kPartAside, {{"_sight", c.sight}, {"_intelligence", c.intelligence}}), beam});
        EXPECT_EQ(p.visual, c.noticed ? AITargetType::Visual_Light : AITargetType::None);
    }
}

// A sensor sphere of radius 5 on an object scaled twice is a sphere of 10: the sight ray (half
// of it with sight 0.5) reaches 5, and a noise is heard from as far as in a real 10 sphere.
TEST(Perception, AScaledSensorSeesAndHearsAsFarAsItsWorldSize) {
    struct Case {
        const char* name;
        json stimulus;
        bool perceived;
    };
    // If the scale were ignored, the sight ray would be 0.5 * 5 = 2.5 long and the player at 4.5
    // would be missed. The one at 5.5 shows that the reach doesn't grow past 5 either.
    Case cases[] = {{"the player at 4.5", player("P", kEye + zz::Vector3(0, 0, 4.5f)), true},
                    {"the player at 5.5", player("P", kEye + zz::Vector3(0, 0, 5.5f)), false},
                    {"a noise at 7", noise("N", kEye + zz::Vector3(7, 0, 0), 8.0f), true}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        json z = zombie("Z", {}, kPartAside);
        json& sensor = z["children"][0];
        sensor["scale"] = {2, 2, 2};
        sensor["components"][0]["fields"]["radius"] = 5;
        sensor["components"][0]["fields"]["center"] = {0, 0.8, 0};  // 1.6 above the feet once scaled
        Perceived p = perceive({z, c.stimulus});
        // Players are reported as visual threats and noises as audio ones, so the stimulus's name
        // decides which of the two is checked.
        const bool isPlayer = c.stimulus["name"] == "P";
        if (isPlayer) EXPECT_EQ(p.visual, c.perceived ? AITargetType::Visual_Player : AITargetType::None);
        else EXPECT_EQ(p.audio, c.perceived ? AITargetType::Audio : AITargetType::None);
    }
}

// Food needs to be seen like the player: in the cone, with nothing in the way.
TEST(Perception, FoodBehindAWallOrOutsideTheConeIsNotSeen) {
    struct Case {
        const char* name;
        zz::Vector3 at;
        bool wallBetween;
        bool seen;
    };
    // The food lies 1 m below the eye, so at 3 m ahead it is about 18 degrees off the axis, inside
    // the 25 of the half cone. The one beside the zombie is about 81 degrees off. Satisfaction 0.5
    // keeps the zombie hungry, leaving wall and angle to decide.
    for (const Case& c : {Case{"ahead in the open", {0, -1, 3}, false, true}, Case{"ahead behind a wall", {0, -1, 3}, true, false},
                          Case{"behind the zombie", {0, -1, -3}, false, false},
                          Case{"beside it, outside the cone", {3, -1, 0.5f}, false, false}}) {
        SCOPED_TRACE(c.name);
        json objects = {zombie("Z", {}, kPartAside, {{"_satisfaction", 0.5}}), food("F", kEye + c.at)};
        // Centred on the midpoint of the line from the eye to the food at (0, -1, 3), so the ray
        // meets the middle of the wall.
        if (c.wallBetween) objects.push_back(wall(kEye + zz::Vector3(0, -0.5f, 1.5f)));
        Perceived p = perceive(objects);
        EXPECT_EQ(p.visual, c.seen ? AITargetType::Visual_Food : AITargetType::None);
    }
}

// Contacts arrive in the engine's order; these cases feed the sensor's contacts in a chosen
// order after the step's reset, as the physics step would.
struct OrderedContacts {
    ZombieTestWorld w;
    game::AIZombieStateMachine* z = nullptr;
    explicit OrderedContacts(json objects) {
        w.loadObjects(std::move(objects));
        // One real frame sets the scene up before contacts are fed by hand. Whatever that frame
        // itself perceived is wiped by the clearing at the start of step().
        w.frame();
        z = w.zombie("Z");
    }
    // Each name is an object whose collider is reported as a Stay contact, in the order given.
    // Both threats are cleared first, so one fixture can serve several orders in a row without an
    // earlier result winning.
    void step(std::initializer_list<const char*> names) {
        z->VisualThreat.Clear();
        z->AudioThreat.Clear();
        for (const char* n : names) z->OnTriggerEvent(game::AITriggerEventType::Stay, *w.component<zz::Collider>(n));
    }
};

TEST(Perception, FoodIsSeenOnlyByAHungryZombieThatHeardNothingBefore) {
    struct Case {
        const char* name;
        float satisfaction;
        std::initializer_list<const char*> order;
        AITargetType visual, audio;
    };
    // Hunger includes 0.9 itself. A noise already held as the audio threat keeps food from being
    // taken up, while one arriving after the food leaves the food in place, so the order of
    // contacts matters here.
    for (const Case& c : {Case{"satisfaction exactly 0.9", 0.9f, {"F"}, AITargetType::Visual_Food, AITargetType::None},
                          Case{"satisfaction 0.91", 0.91f, {"F"}, AITargetType::None, AITargetType::None},
                          Case{"a noise examined first", 0.5f, {"N", "F"}, AITargetType::None, AITargetType::Audio},
                          Case{"a noise examined after the food", 0.5f, {"F", "N"}, AITargetType::Visual_Food,
                               AITargetType::Audio},
                          Case{"the nearer of two foods", 0.5f, {"F", "Near food"}, AITargetType::Visual_Food,
                               AITargetType::None}}) {
        SCOPED_TRACE(c.name);
        // All three stimuli exist in every row, but step() reports just the ones listed. The near
        // food, about 2.3 m away against 3.2, is shifted 0.2 sideways so that its box stays off
        // the ray to the other.
        OrderedContacts o({zombie("Z", {}, kPartAside, {{"_satisfaction", c.satisfaction}}),
                           noise("N", kEye + zz::Vector3(2, 0, 0), 5.0f), food("F", kEye + zz::Vector3(0, -1, 3)),
                           food("Near food", kEye + zz::Vector3(0.2f, -0.6f, 2.2f))});
        o.step(c.order);
        EXPECT_EQ(o.z->VisualThreat.type(), c.visual);
        EXPECT_EQ(o.z->AudioThreat.type(), c.audio);
        // Picks out the row with two foods: two contacts, food seen and nothing heard. The row
        // with food and then a noise also has two contacts but ends with an audio threat.
        if (c.order.size() == 2 && c.visual == AITargetType::Visual_Food && c.audio == AITargetType::None)
            EXPECT_EQ(o.z->VisualThreat.collider()->gameObject().name(), "Near food");
    }
}

TEST(Perception, ThePlayerBeatsALightAndALightBeatsFoodWhateverTheOrder) {
    // The player is farthest at 4.5 m, the food about 2.2 m away and the light 1 m, so he has to
    // win by kind and not by being nearer.
    OrderedContacts o({zombie("Z", {}, kPartAside, {{"_satisfaction", 0.2}}), player("P", kEye + zz::Vector3(0, 0, 4.5f)),
                       light(kEye + zz::Vector3(0, 0, 1), 20.0f), food("F", kEye + zz::Vector3(0, -1, 2))});
    struct Case {
        std::initializer_list<const char*> order;
        AITargetType visual;
    };
    for (const Case& c : {Case{{"P", "Beam"}, AITargetType::Visual_Player}, Case{{"Beam", "P"}, AITargetType::Visual_Player},
                          Case{{"F", "Beam"}, AITargetType::Visual_Light}, Case{{"Beam", "F"}, AITargetType::Visual_Light},
                          Case{{"Beam", "F", "P"}, AITargetType::Visual_Player}}) {
        o.step(c.order);
        EXPECT_EQ(o.z->VisualThreat.type(), c.visual) << *c.order.begin();
    }
    // Exit events are never perceived.
    o.z->VisualThreat.Clear();
    // This is the same player that was seen on Stay in the rows above, so the event type is what
    // makes the difference.
    o.z->OnTriggerEvent(game::AITriggerEventType::Exit, *o.w.component<zz::Collider>("P"));
    EXPECT_EQ(o.z->VisualThreat.type(), AITargetType::None);
}

TEST(Perception, AStateBoundToAFurtherSubclassOfTheZombiePerceivesNothing) {
    json z = zombie("Z", {}, kPartAside);
    // components[0] is the machine. The rest of the zombie is unchanged, and the player 3 m
    // straight ahead is one that an ordinary zombie sees.
    z["components"][0]["type"] = "TestZombieSubclass";
    ZombieTestWorld w;
    w.loadObjects({z, player("P", kEye + zz::Vector3(0, 0, 3))});
    w.frame();
    auto* s = w.find("Z")->getComponent<TestZombieState>();
    // The state accepts the zombie machine's exact type, not classes derived from it, so it is
    // left without a machine and handles no contacts. The threat is therefore read through the
    // base class below.
    EXPECT_EQ(s->zombieStateMachine(), nullptr);
    EXPECT_EQ(w.component<game::AIStateMachine>("Z")->VisualThreat.type(), AITargetType::None);
}
