/*
 * Draws the AI debugging view in the GUI pass. onGUI() picks one zombie or walks through them all;
 * for each one drawZombie() paints shapes over the world through a Projector, and describe() makes
 * the text that drawPanel() lists. The values are read from the state machine at draw time and
 * nothing is written back to it. awake() resolves the key and the start-up flag, update() flips
 * _visible, and onGUI() returns at once while that is false.
 */
#include "game/ai/AIDebugOverlay.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/GUI.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"
#include "game/ai/AIZombieStateMachine.h"
#include <imgui.h>
#include <cmath>
#include <cstdio>
#include <limits>

namespace game {

namespace {

bool gShownAtStart = false;

constexpr int kCircleSegments = 32;
const zz::Color kSensorColor{0.3f, 0.8f, 1.0f, 0.6f};
const zz::Color kSightColor{1.0f, 1.0f, 0.3f, 0.9f};
const zz::Color kVisualColor{1.0f, 0.3f, 0.2f, 1.0f};
const zz::Color kAudioColor{0.4f, 0.6f, 1.0f, 1.0f};
const zz::Color kTargetColor{0.3f, 1.0f, 0.4f, 1.0f};
const zz::Color kPathColor{1.0f, 0.6f, 0.1f, 1.0f};

// Text beyond 255 characters is cut off by snprintf, so a long switch reason comes out shortened.
// The arguments go through C varargs: strings must be passed as c_str(), and each argument must
// match its specifier.
std::string format(const char* fmt, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

std::string describeThreat(const char* label, const AITarget& t) {
    if (t.type() == AITargetType::None) return std::string(label) + ": none";
    // The std::string copy gives %s a terminated text, and the temporary lives until the call has
    // returned.
    return format("%s: %s at %.1f m", label, std::string(toString(t.type())).c_str(), t.distance());
}

// World points to GUI pixels (top-left origin) through one camera; points behind it fail.
struct Projector {
    const zz::Camera& camera;
    float height;
    // The depth test is written as a negated "greater than" so that a NaN depth fails too. Screen
    // y counts up from the bottom and GUI y down from the top, hence the subtraction: in a view
    // 720 pixels high, y = 700 becomes 20. On failure `out` is left as it was.
    bool toScreen(const zz::Vector3& world, ImVec2& out) const {
        const zz::Vector3 p = camera.worldToScreenPoint(world);
        if (!(p.z > camera.nearClipPlane())) return false;
        out = ImVec2(p.x, height - p.y);
        return true;
    }
    // A segment is drawn only when both ends project; nothing is clipped at the near plane.
    // Circles and arcs are cut into short pieces, so they lose just the pieces that reach behind
    // the camera.
    void line(ImDrawList& list, const zz::Vector3& a, const zz::Vector3& b, zz::Color c, float width = 1.5f) const {
        ImVec2 sa, sb;
        if (toScreen(a, sa) && toScreen(b, sb)) list.AddLine(sa, sb, zz::packColor(c), width);
    }
    // A circle of `radius` around `centre` in the plane spanned by the two unit axes.
    void circle(ImDrawList& list, const zz::Vector3& centre, float radius, const zz::Vector3& u, const zz::Vector3& v,
                zz::Color c) const {
        // Starts at angle 0 and joins each point to the one before it. Each of the 32 steps turns
        // 11.25 degrees, and the last one comes to a full turn, which closes the ring.
        zz::Vector3 previous = centre + u * radius;
        for (int i = 1; i <= kCircleSegments; ++i) {
            const float a = 2.0f * 3.14159265f * static_cast<float>(i) / kCircleSegments;
            const zz::Vector3 next = centre + (u * std::cos(a) + v * std::sin(a)) * radius;
            line(list, previous, next, c, 1.0f);
            previous = next;
        }
    }
    void cross(ImDrawList& list, const zz::Vector3& at, zz::Color c, const char* label) const {
        ImVec2 s;
        if (!toScreen(at, s)) return;
        const ImU32 col = zz::packColor(c);
        list.AddLine(ImVec2(s.x - 6, s.y - 6), ImVec2(s.x + 6, s.y + 6), col, 2.0f);
        list.AddLine(ImVec2(s.x - 6, s.y + 6), ImVec2(s.x + 6, s.y - 6), col, 2.0f);
        if (label) list.AddText(ImVec2(s.x + 8, s.y - 7), col, label);
    }
};

}  // namespace

ZZ_DEFINE_COMPONENT(AIDebugOverlay) {
    type.field("toggleKey", &AIDebugOverlay::toggleKey);
    type.field("showAll", &AIDebugOverlay::showAll);
    type.field("switchLines", &AIDebugOverlay::switchLines).range(0, 16);
    type.state("_visible", &AIDebugOverlay::_visible);
}

void AIDebugOverlay::setShownAtStart(bool on) { gShownAtStart = on; }
bool AIDebugOverlay::shownAtStart() { return gShownAtStart; }

void AIDebugOverlay::awake() {
    if (gShownAtStart) _visible = true;
    // An unknown name leaves _key at its default value, which update() takes as no key; the
    // overlay can then be shown only by setVisible() or the start-up flag.
    if (auto key = zz::KeyCode::fromName(toggleKey)) _key = *key;
    else zz::log("AIDebugOverlay on " + gameObject().name() + ": unknown toggle key '" + toggleKey + "'");
}

void AIDebugOverlay::update() {
    if (_key != zz::KeyCode() && zz::Input::getKeyDown(_key)) _visible = !_visible;
}

// With a camera the result is also null when no zombie lies in front of it. On equal distances the
// zombie found first is kept.
AIZombieStateMachine* AIDebugOverlay::pickZombie(const zz::Camera* camera) {
    zz::World* world = zz::World::current();
    if (!world) return nullptr;
    AIZombieStateMachine* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (AIZombieStateMachine* z : world->findObjectsOfType<AIZombieStateMachine>()) {
        if (!camera) return z;
        // Aims one unit above the zombie's origin, so the body and not the feet is measured
        // against the view centre.
        const zz::Vector3 p = camera->worldToScreenPoint(z->transform().position() + zz::math::kUp);
        if (!(p.z > 0.0f)) continue;
        const float dx = p.x - camera->pixelWidth() * 0.5f, dy = p.y - camera->pixelHeight() * 0.5f;
        // The squared distance is enough for ranking: 300 pixels across and 400 down give 250000,
        // which beats 600 across and 0 down with 360000.
        const float d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = z;
        }
    }
    return best;
}

std::vector<std::string> AIDebugOverlay::describe(const AIZombieStateMachine& z) const {
    std::vector<std::string> lines;
    lines.push_back(z.gameObject().name() + ": " + std::string(toString(z.currentStateType())));
    lines.push_back(format("health %d  satisfaction %.3f  speed %.2f  seeking %d  attack %d", z.health(),
                           z.satisfaction(), z.speed(), z.seeking(), z.attackType()));
    lines.push_back(describeThreat("visual threat", z.VisualThreat));
    lines.push_back(describeThreat("audio threat", z.AudioThreat));
    std::string target = describeThreat("target", z.target());
    if (z.isTargetReached()) target += " (reached)";
    lines.push_back(target);
    const auto& switches = z.stateSwitches();
    // A negative switchLines counts as 0, and no more lines are shown than there are switches.
    // With 10 recorded and switchLines at 6 the loop starts at index 4; with 4 recorded it starts
    // at 0. The newest switch comes last.
    const size_t shown = std::min(switches.size(), static_cast<size_t>(std::max(switchLines, 0)));
    for (size_t i = switches.size() - shown; i < switches.size(); ++i) {
        const AIStateSwitch& s = switches[i];
        lines.push_back(format("%7.2f s  %s -> %s  %s", s.time, std::string(toString(s.from)).c_str(),
                               std::string(toString(s.to)).c_str(), s.reason.c_str()));
    }
    return lines;
}

void AIDebugOverlay::onGUI() {
    if (!_visible) return;
    // The GUI pass begins with the next frame when this made the UI system.
    zz::UiPainter* painter = world().system<zz::UiSystem>().guiPainter();
    if (!painter) return;
    const zz::Camera* camera = zz::Camera::main();
    if (showAll) {
        float y = 10.0f;
        for (AIZombieStateMachine* z : world().findObjectsOfType<AIZombieStateMachine>()) {
            drawZombie(*painter, camera, *z);
            std::vector<std::string> lines = describe(*z);
            drawPanel(10.0f, y, lines);
            // Must stay in step with the height in drawPanel(), which is 16 per line plus 8: the
            // 14 here leaves a gap of 6 pixels. A panel of 10 lines is 168 high, and the next one
            // starts 174 further down.
            y += 16.0f * static_cast<float>(lines.size()) + 14.0f;
        }
        return;
    }
    if (AIZombieStateMachine* z = pickZombie(camera)) {
        drawZombie(*painter, camera, *z);
        drawPanel(10.0f, 10.0f, describe(*z));
    }
}

void AIDebugOverlay::drawPanel(float x, float y, const std::vector<std::string>& lines) const {
    constexpr float kLine = 16.0f;
    // The 8 extra pixels are 4 above the first line, matched by the offset of the labels, and 4
    // below the last.
    zz::GUI::box(zz::Rect{x, y, 520.0f, kLine * static_cast<float>(lines.size()) + 8.0f});
    for (size_t i = 0; i < lines.size(); ++i)
        zz::GUI::label(zz::Rect{x + 6.0f, y + 4.0f + kLine * static_cast<float>(i), 510.0f, kLine}, lines[i]);
}

void AIDebugOverlay::drawZombie(zz::UiPainter& painter, const zz::Camera* camera, const AIZombieStateMachine& z) const {
    // Without a camera nothing can be projected; the caller still draws the text panel.
    if (!camera || !painter.list()) return;
    ImDrawList& list = *painter.list();
    const Projector view{*camera, static_cast<float>(camera->pixelHeight())};
    const zz::Transform& t = z.transform();
    const zz::Vector3 sensor = z.sensorPosition();
    const float radius = z.sensorRadius();
    if (radius > 0.0f) {
        // Three circles in planes at right angles to each other stand for the sphere. They use the
        // world axes, so they do not turn with the zombie.
        view.circle(list, sensor, radius, zz::math::kRight, zz::math::kForward, kSensorColor);
        view.circle(list, sensor, radius, zz::math::kRight, zz::math::kUp, kSensorColor);
        view.circle(list, sensor, radius, zz::math::kForward, zz::math::kUp, kSensorColor);
    }
    // The field-of-view cone, drawn in the horizontal plane out to the sight range.
    const float sightRange = radius * z.sight();
    zz::Vector3 forward = t.forward();
    // Dropping the vertical part keeps the cone level when the zombie is tilted. It also shortens
    // the vector, so it is normalized again; otherwise edge() would fall short of the sight range.
    forward.y = 0.0f;
    forward = zz::math::normalized(forward);
    const float half = z.fov() * 0.5f;
    auto edge = [&](float degrees) { return sensor + zz::math::angleAxis(degrees, zz::math::kUp) * forward * sightRange; };
    view.line(list, sensor, edge(-half), kSightColor);
    view.line(list, sensor, edge(half), kSightColor);
    // For a field of view of 90 degrees the arc starts at -45, each of the 16 pieces spans 5.625
    // degrees, and the last one ends at +45.
    constexpr int kArc = 16;
    for (int i = 0; i < kArc; ++i) {
        const float a = -half + z.fov() * static_cast<float>(i) / kArc;
        view.line(list, edge(a), edge(a + z.fov() / kArc), kSightColor, 1.0f);
    }
    if (z.VisualThreat.type() != AITargetType::None) {
        view.line(list, sensor, z.VisualThreat.position(), kVisualColor);
        view.cross(list, z.VisualThreat.position(), kVisualColor, "seen");
    }
    // Tests for the Audio type itself, not just for a filled slot as with the visual threat;
    // another type in this slot draws nothing.
    if (z.AudioThreat.type() == AITargetType::Audio) {
        view.line(list, sensor, z.AudioThreat.position(), kAudioColor);
        view.cross(list, z.AudioThreat.position(), kAudioColor, "heard");
    }
    if (z.targetType() != AITargetType::None) {
        const std::string label = "target: " + std::string(toString(z.targetType()));
        view.cross(list, z.targetPosition(), kTargetColor, label.c_str());
        if (const zz::SphereCollider* trigger = z.targetTrigger(); trigger && trigger->enabled())
            view.circle(list, trigger->unrotatedWorldCenter(), trigger->worldRadius(), zz::math::kRight,
                        zz::math::kForward, kTargetColor);
    }
    if (zz::NavMeshAgent* agent = z.navAgent()) {
        // The first leg starts at the zombie itself and each corner then starts the next one; a
        // path without corners draws nothing.
        zz::Vector3 previous = t.position();
        for (const zz::Vector3& corner : agent->pathCorners()) {
            view.line(list, previous, corner, kPathColor, 2.0f);
            view.cross(list, corner, kPathColor, nullptr);
            previous = corner;
        }
    }
    ImVec2 head;
    // The tag floats 2.3 units above the zombie's origin and is left out when that point does not
    // project.
    if (view.toScreen(t.position() + zz::math::kUp * 2.3f, head)) {
        const std::string label = z.gameObject().name() + " [" + std::string(toString(z.currentStateType())) + "]";
        list.AddText(head, zz::packColor(zz::Color::white()), label.c_str());
    }
}

}  // namespace game
