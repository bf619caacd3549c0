#include "game/core/MyUIManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "game/core/CharacterManager.h"
#include "game/core/NOX_UIFade.h"
#include "game/core/PercentText.h"

namespace game {

ZZ_DEFINE_COMPONENT(MyUIManager) {
    type.field("health", &MyUIManager::health);
    type.field("gameOver", &MyUIManager::gameOver);
    type.field("_endGame", &MyUIManager::_endGame);
    type.field("_pausePanel", &MyUIManager::_pausePanel);
    type.field("_textSave", &MyUIManager::_textSave);
    type.message("Pause", &MyUIManager::Pause);
    type.message("Resume", &MyUIManager::Resume);
    type.message("ShowGameOver", &MyUIManager::ShowGameOver);
    type.message("EndgameTrigger", &MyUIManager::EndgameTrigger);
    type.message("GoToMenu", &MyUIManager::GoToMenu);
    type.message("ShowSaved", &MyUIManager::ShowSaved);
    type.routine("ShowAutoSave", &MyUIManager::ShowAutoSave);
}

namespace {
zz::Handle<MyUIManager> s_instance;

void setActive(const zz::Handle<zz::GameObject>& panel, bool active) {
    if (zz::GameObject* o = panel.get()) o->setActive(active);
}
}  // namespace

MyUIManager* MyUIManager::Instance() { return s_instance.get(); }

void MyUIManager::awake() { s_instance = this; }

void MyUIManager::fixedUpdate() {
    CharacterManager* character = CharacterManager::instance();
    zz::ProgressBar* bar = health.get();
    if (character && bar) {
        const float fill = character->Health() / 100.0f;
        bar->setFillAmount(fill);
        if (zz::Text* text = bar->text()) text->setText(PercentText(bar->fillAmount()));
    }
}

// A press lasts one frame, and a frame need not hold a physics step: at high frame rates most
// do not. The button is read every frame, but only while time runs, as it would be in a step:
// it opens the pause panel and does not close it, nor does it open over a stopped game.
void MyUIManager::update() {
    if (zz::Time::timeScale() > 0.0f && zz::Input::getButtonDown("Pause")) Pause();
}

void MyUIManager::Pause() {
    setActive(_pausePanel, true);
    zz::Time::setTimeScale(0.0f);
    zz::Audio::setGlobalVolume(0.0f);
}

void MyUIManager::Resume() {
    setActive(_pausePanel, false);
    zz::Time::setTimeScale(1.0f);
    zz::Audio::setGlobalVolume(1.0f);
}

void MyUIManager::ShowGameOver() {
    setActive(gameOver, true);
    zz::Time::setTimeScale(0.0f);
    zz::Audio::setGlobalVolume(0.0f);
}

void MyUIManager::EndgameTrigger() {
    setActive(_endGame, true);
    zz::Time::setTimeScale(0.0f);
}

bool MyUIManager::gameOverShown() const { return gameOver && gameOver->activeInHierarchy(); }
bool MyUIManager::endGameShown() const { return _endGame && _endGame->activeInHierarchy(); }
bool MyUIManager::pauseShown() const { return _pausePanel && _pausePanel->activeInHierarchy(); }

void MyUIManager::GoToMenu() { zz::SceneManager::loadScene(0); }

void MyUIManager::ShowSaved() { startRoutine(ShowAutoSave(), "ShowAutoSave"); }

zz::Routine MyUIManager::ShowAutoSave() {
    zz::Handle<NOX_UIFade> fade = _textSave ? _textSave->getComponent<NOX_UIFade>() : nullptr;
    if (fade) fade->FadeIn();
    co_await zz::waitForSeconds(2.0f);
    if (fade) fade->FadeOut();
}

}  // namespace game
