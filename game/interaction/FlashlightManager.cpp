/*
 * Runs the flashlight's charge from frame to frame: update sets the charge segments from the
 * previous frame's result, handles the buttons, drains the charge, dims the beam and finally
 * clamps charge and stock. The HasFlashlight and AddBattery messages change the same state from
 * outside, and the next update carries it to the panel and counter. Short HUD lines appear at once
 * and are faded by routines two seconds later.
 */
#include "game/interaction/FlashlightManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Light.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/NOX_UIFade.h"
#include "game/interaction/UITextController.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

namespace game {

bool FlashlightManager::five_battery = false;

ZZ_DEFINE_COMPONENT(FlashlightManager) {
    type.field("health", &FlashlightManager::health);
    // The lower bound stays above zero because drainAndFlicker divides by MaxHealth.
    type.field("MaxHealth", &FlashlightManager::MaxHealth).range(0.001f, 1e6f);
    type.field("DecreaseSpeed", &FlashlightManager::DecreaseSpeed);
    type.field("battery_quantity", &FlashlightManager::battery_quantity).range(0, kMaxBatteries);
    type.field("lightSource", &FlashlightManager::lightSource);
    type.field("ChangeBattery", &FlashlightManager::ChangeBattery);
    type.field("NoBattery", &FlashlightManager::NoBattery);
    type.field("volumeSound", &FlashlightManager::volumeSound);
    type.field("audio_source", &FlashlightManager::audio_source);
    type.field("hasFlashlight", &FlashlightManager::hasFlashlight);
    type.field("usingFlashlight", &FlashlightManager::usingFlashlight);
    type.field("FlashlightUI", &FlashlightManager::FlashlightUI);
    type.field("BatteryQuantity", &FlashlightManager::BatteryQuantity);
    type.field("InteractText", &FlashlightManager::InteractText);
    type.field("flashlightInfo", &FlashlightManager::flashlightInfo);
    type.field("batteryInfo", &FlashlightManager::batteryInfo);
    type.field("BatteryIcon", &FlashlightManager::BatteryIcon);
    type.field("_20percent", &FlashlightManager::_20percent);
    type.field("_40percent", &FlashlightManager::_40percent);
    type.field("_60percent", &FlashlightManager::_60percent);
    type.field("_80percent", &FlashlightManager::_80percent);
    type.field("_100percent", &FlashlightManager::_100percent);
    type.state("_baseIntensity", &FlashlightManager::_baseIntensity);
    type.state("_alpha", &FlashlightManager::_alpha);
    type.state("_WasNotCharge", &FlashlightManager::_WasNotCharge);
    type.message("HasFlashlight", &FlashlightManager::HasFlashlight);
    type.message("AddBattery", &FlashlightManager::AddBattery);
}

namespace {
// The smallest positive float: an absolute value below it can only be zero, so the test against it
// is an exact one.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

void enable(const zz::Handle<zz::Graphic>& g, bool on) {
    if (zz::Graphic* graphic = g.get()) graphic->setEnabled(on);
}

// The general numeric format: whole numbers without decimals.
std::string number(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
}  // namespace

// Only the panel's fade is needed each frame, not the text a HudLine would also look for.
void FlashlightManager::fadePanel(bool in) {
    NOX_UIFade* fade = _panelFade.of(FlashlightUI.get());
    if (!fade) return;
    if (in) fade->FadeIn();
    else fade->FadeOut();
}

const std::string& FlashlightManager::batteryCountText() {
    // Compared bit for bit: the same bits print the same, while 0 and -0 (equal as numbers) do not.
    const uint32_t bits = std::bit_cast<uint32_t>(battery_quantity);
    // The flag is needed for the first call: a stock of 0 has the same bits as the initial
    // _batteryCountBits, and without it the counter would stay blank instead of reading "0 / 5".
    if (!_batteryCountFormatted || bits != _batteryCountBits) {
        _batteryCountText = number(battery_quantity) + " / 5";
        _batteryCountBits = bits;
        _batteryCountFormatted = true;
    }
    return _batteryCountText;
}

void FlashlightManager::start() {
    // Read once, before any flicker: drainAndFlicker writes the intensity back to the light, so
    // reading it later would take a flickered value as the base.
    if (zz::Light* light = lightSource.get()) _baseIntensity = light->intensity();
    _TextManager = UITextController::ofPlayer(world());
}

// The flag is static and outlives the component, so a full stock must not carry over to the next
// one.
void FlashlightManager::onDestroy() { five_battery = false; }

// Picks a line of the text table by member pointer. The static empty string gives the returned
// reference something lasting to refer to when there is no table.
const std::string& FlashlightManager::text(std::string UITextController::*field) const {
    static const std::string empty;
    const UITextController* table = _TextManager.get();
    return table ? table->*field : empty;
}

void FlashlightManager::update() {
    updateSegments();
    updateBatteryFlag();
    if (!hasFlashlight && zz::Input::getButtonDown("Flashlight")) {
        showInteract(text(&UITextController::f_NegativeUse));
        startRoutine(FadeOutText(), "FadeOutText");
    }
    fadePanel(hasFlashlight);
    if (hasFlashlight) changeBattery();
    if (zz::Text* counter = BatteryQuantity.get()) counter->setText(batteryCountText());
    drainAndFlicker();
    if (zz::Graphic* icon = BatteryIcon.get())
        icon->setColor(health < 20.0f ? zz::Color(1.0f, 0.0f, 0.0f, 1.0f) : zz::Color::white());
    // The clamp comes last because a drain step can overshoot: 0.01 less 0.02 gives -0.01, which
    // updateSegments would not take as empty and would show as one lit segment. Clamped to exactly
    // 0, it turns all five off.
    health = std::clamp(health, 0.0f, MaxHealth);
    battery_quantity = std::clamp(battery_quantity, 0.0f, static_cast<float>(kMaxBatteries));
}

// Each segment lights once the charge passes the step below it: 45 lights the 20, 40 and 60
// segments, while exactly 40 lights only the first two. Above 100 the segments keep their last
// state.
void FlashlightManager::updateSegments() {
    const float h = health;
    if (h > 100.0f) return;
    const bool empty = std::abs(h) < kTiny;
    enable(_20percent, !empty);
    enable(_40percent, !empty && h > 20.0f);
    enable(_60percent, !empty && h > 40.0f);
    enable(_80percent, !empty && h > 60.0f);
    enable(_100percent, !empty && h > 80.0f);
}

// Sets the flag at a full stock and clears it from 1 to 4; at other counts it keeps its value.
// Since this runs before changeBattery, a battery used in this frame shows in the flag only at the
// next update.
void FlashlightManager::updateBatteryFlag() {
    if (battery_quantity == kMaxBatteries) five_battery = true;
    else if (battery_quantity >= 1.0f && battery_quantity <= 4.0f) five_battery = false;
}

void FlashlightManager::changeBattery() {
    const bool pressed = zz::Input::getButtonDown("UseBattery");
    // Taken before the stock is reduced, and true when there was a battery to use, despite the
    // name. With one battery left, the press sets it, the stock falls to 0 and the refusal below
    // is skipped; the next press clears it and is refused.
    if (pressed) _WasNotCharge = battery_quantity > 0.0f;
    // The limit of 80 leaves room for the whole refill of 20 on a scale of 100. At 81 a press uses
    // no battery.
    if (pressed && battery_quantity >= 1.0f && health <= 80.0f) {
        battery_quantity -= 1.0f;
        play(ChangeBattery);
        health += 20.0f;
    }
    // The press that takes the last battery does not also report an empty stock.
    if (pressed && battery_quantity <= 0.0f && !_WasNotCharge) {
        showInteract(text(&UITextController::b_NegativeUse));
        startRoutine(FadeOutText(), "FadeOutText");
        play(NoBattery);
    }
}

void FlashlightManager::drainAndFlicker() {
    zz::Light* light = lightSource.get();
    if (!light) return;
    const bool lit = light->isActiveAndEnabled();
    // The drain is per second and needs a shining beam: at a speed of 1, a charge of 100 lasts 100
    // seconds.
    if (lit && health > 0.0f) health -= zz::Time::deltaTime() * DecreaseSpeed;
    // Below a quarter of the maximum, 25 of 100, the beam flickers. The cosine repeats every
    // _duration, 0.2 seconds, and swings by 0.5 either way; with the random 0.1 to 1.0 added, the
    // intensity lies between the base less 0.4 and the base plus 1.5.
    if (health < MaxHealth * 0.25f && light->enabled()) {
        const float wave = std::cos(2.0f * std::numbers::pi_v<float> * zz::Time::time() / _duration);
        light->setIntensity(wave * 0.5f + _baseIntensity + zz::Random::range(0.1f, 1.0f));
    }
    // The beam greys towards black with the previous frame's charge.
    const float grey = _alpha / MaxHealth;
    // A previous charge of 50 out of 100 gives 0.5 in all four channels.
    light->setColor(zz::Color(grey, grey, grey, grey));
    _alpha = health;
}

void FlashlightManager::HasFlashlight() {
    showInteract(text(&UITextController::f_Pickup));
    HudLine(flashlightInfo.get()).fadeIn();
    startRoutine(FadeOutText(), "FadeOutText");
    startRoutine(FadeOutInfoFlashlight(), "FadeOutInfoFlashlight");
    // From here on update fades the panel in and accepts the battery button.
    hasFlashlight = true;
}

void FlashlightManager::AddBattery() {
    // The count itself decides here, not five_battery, which lags until the next update. From 4
    // the stock goes to 5; the following call is refused and leaves it unchanged.
    if (battery_quantity < kMaxBatteries) {
        battery_quantity += 1.0f;
        HudLine(InteractText.get()).setText(text(&UITextController::b_Pickup));
        HudLine(batteryInfo.get()).fadeIn();
        HudLine(InteractText.get()).fadeIn();
        startRoutine(FadeOutText(), "FadeOutText");
        startRoutine(FadeOutInfoBattery(), "FadeOutInfoBattery");
        return;
    }
    showInteract(text(&UITextController::b_NegativePickup));
    startRoutine(FadeOutText(), "FadeOutText");
}

void FlashlightManager::showInteract(const std::string& line) { HudLine(InteractText.get()).show(line); }

void FlashlightManager::play(const std::shared_ptr<zz::AudioClip>& clip) {
    zz::AudioSource* source = audio_source.get();
    if (source && clip) source->playOneShot(clip, volumeSound);
}

zz::Routine FlashlightManager::FadeOutText() {
    co_await zz::waitForSeconds(2.0f);
    // The line is looked up again after the wait, so no HudLine is kept across the two seconds.
    HudLine(InteractText.get()).fadeOut();
}

zz::Routine FlashlightManager::FadeOutInfoFlashlight() {
    co_await zz::waitForSeconds(2.0f);
    HudLine(flashlightInfo.get()).fadeOut();
}

zz::Routine FlashlightManager::FadeOutInfoBattery() {
    co_await zz::waitForSeconds(2.0f);
    HudLine(batteryInfo.get()).fadeOut();
}

}  // namespace game
