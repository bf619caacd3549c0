#pragma once
// The flashlight's charge and spare batteries: the drain while the beam shines, the flicker
// and dimming as the charge runs low, the five charge segments and the battery counter on the
// HUD, and the short pick-up and refusal lines. The first-person controller switches the beam
// and tells this component through `usingFlashlight`.
#include "engine/core/Behaviour.h"
#include "game/core/CachedComponent.h"
#include "game/interaction/HudLine.h"
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace zz {
class AudioClip;
class AudioSource;
class Graphic;
class Light;
class Text;
}  // namespace zz

namespace game {

class UITextController;

class FlashlightManager : public zz::Behaviour {
    ZZ_COMPONENT(FlashlightManager, zz::Behaviour)

    static constexpr int kMaxBatteries = 5;

    void HasFlashlight();
    void AddBattery();

    // True while exactly five spare batteries are held; the look-and-use controller leaves a
    // sixth battery in the level.
    static bool five_battery;

    float health = 100.0f;
    float MaxHealth = 100.0f;
    float DecreaseSpeed = 1.0f;
    float battery_quantity = 0.0f;
    zz::Handle<zz::Light> lightSource;
    std::shared_ptr<zz::AudioClip> ChangeBattery;
    std::shared_ptr<zz::AudioClip> NoBattery;
    float volumeSound = 1.0f;
    zz::Handle<zz::AudioSource> audio_source;
    bool hasFlashlight = false;
    bool usingFlashlight = false;

    zz::Handle<zz::GameObject> FlashlightUI;
    zz::Handle<zz::Text> BatteryQuantity;
    zz::Handle<zz::GameObject> InteractText;
    zz::Handle<zz::GameObject> flashlightInfo;
    zz::Handle<zz::GameObject> batteryInfo;
    zz::Handle<zz::Graphic> BatteryIcon;
    zz::Handle<zz::Graphic> _20percent;
    zz::Handle<zz::Graphic> _40percent;
    zz::Handle<zz::Graphic> _60percent;
    zz::Handle<zz::Graphic> _80percent;
    zz::Handle<zz::Graphic> _100percent;

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void updateSegments();
    void updateBatteryFlag();
    void changeBattery();
    void drainAndFlicker();
    const std::string& batteryCountText();
    void fadePanel(bool in);
    void showInteract(const std::string& text);
    void play(const std::shared_ptr<zz::AudioClip>& clip);
    zz::Routine FadeOutText();
    zz::Routine FadeOutInfoFlashlight();
    zz::Routine FadeOutInfoBattery();
    const std::string& text(std::string UITextController::*field) const;

    float _duration = 0.2f;
    // The battery count as last written out, so the counter is formatted only when it changes.
    std::string _batteryCountText;
    uint32_t _batteryCountBits = 0;
    bool _batteryCountFormatted = false;
    CachedComponent<NOX_UIFade> _panelFade;  // of FlashlightUI
    float _baseIntensity = 0.0f;
    float _alpha = 0.0f;
    bool _WasNotCharge = false;
    zz::Handle<UITextController> _TextManager;
};

}  // namespace game
