/*
 * Loads scene objects from JSON text through ObjectSerializer and checks the resulting components,
 * the links between them and the errors. The first test follows a menu from text to live objects,
 * then to a save, into a second world and to another save, which must equal the first. The second
 * feeds a binding with an unknown field and reads the message of the exception.
 */
#include "UiTestWorld.h"

#include "engine/core/ObjectSerializer.h"
#include "engine/ui/BulletBar.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zz {
namespace {

// Targets are paths that start at the root object's name. They point in different directions on
// purpose: Volume refers to its own parent, Back to its sibling Volume, and Ammo to its child
// Clip, so a link may name an object outside the branch being read.
const char* kMenu = R"([
  {"name": "PauseMenu", "components": [{"type": "Canvas", "fields": {"sortingOrder": 2}}],
   "children": [
     {"name": "Volume", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                              "sizeDelta": [200, 20]}},
        {"type": "Slider", "fields": {"maxValue": 1, "value": 0.5,
          "onValueChanged": [{"target": "PauseMenu", "component": "Canvas", "method": "UpdateVolume",
                              "argument": "value"}]}}]},
     {"name": "Quality", "components": [
        {"type": "Dropdown", "fields": {"options": ["Full", "Half"], "value": 1}}]},
     {"name": "Back", "components": [
        {"type": "Button", "fields": {"onClick": [{"target": "PauseMenu/Volume", "method": "Play",
                                                   "argument": "string", "string": "Zazaredu"}]}}]},
     {"name": "Ammo", "components": [
        {"type": "BulletBar", "fields": {"clipSize": 30, "fillAmount": 0.5, "currentText": "PauseMenu/Ammo/Clip"}}],
      "children": [{"name": "Clip", "components": [{"type": "Text", "fields": {"text": "15", "fontSize": 20}}]}]},
     {"name": "Heart", "components": [
        {"type": "Image", "fields": {"type": 1, "fillMethod": 2, "fillAmount": 0.3, "sprite": "solid:1:0:0",
                                     "color": [1, 1, 1, 0.5]}}]}
   ]}
])";

TEST(UiSceneFile, ControlsBarsAndBindingsLoadFromAFileAndSaveBackTheSame) {
    test::UiTestWorld ui;
    auto roots = ObjectSerializer::load(nlohmann::json::parse(kMenu), ui.world, nullptr, "menu.json", true);
    ASSERT_EQ(roots.size(), 1u);
    GameObject* menu = roots[0];
    auto* slider = menu->transform().find("Volume")->gameObject().getComponent<Slider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 0.5f);
    ASSERT_EQ(slider->onValueChanged().size(), 1u);
    // The path must have become the very object loaded above, not another with the same name. The
    // bindings are only inspected here; none is fired.
    EXPECT_EQ(slider->onValueChanged()[0].target.get(), menu);
    EXPECT_EQ(slider->onValueChanged()[0].argument, "value");
    EXPECT_EQ(menu->transform().find("Quality")->gameObject().getComponent<Dropdown>()->value(), 1);
    auto* back = menu->transform().find("Back")->gameObject().getComponent<Button>();
    EXPECT_EQ(back->onClick()[0].target.get(), &slider->gameObject());
    auto* ammo = menu->transform().find("Ammo")->gameObject().getComponent<BulletBar>();
    // The field holds the path of an object, yet the getter gives the Text component on it, whose
    // "15" shows that the right child was found.
    ASSERT_NE(ammo->currentText(), nullptr);
    EXPECT_EQ(ammo->currentText()->text(), "15");
    auto* heart = menu->transform().find("Heart")->gameObject().getComponent<Image>();
    ASSERT_NE(heart->sprite(), nullptr);
    // The file stores the enum as a number, so this pins 2 to Radial360; renumbering FillMethod
    // would change what saved scenes mean.
    EXPECT_EQ(heart->fillMethod(), FillMethod::Radial360);

    nlohmann::json saved = ObjectSerializer::save({menu});
    // A separate world keeps paths such as "PauseMenu/Volume" from meeting the originals, which
    // still exist in the first one.
    test::UiTestWorld again;
    auto copies = ObjectSerializer::load(saved, again.world, nullptr, "saved.json", true);
    // One save is compared with the other, not with kMenu, so the way the text above is written
    // does not matter: loading a saved scene and saving it again must change nothing.
    EXPECT_EQ(ObjectSerializer::save({copies[0]}), saved);
}

TEST(UiSceneFile, BadBindingsNameTheFileObjectAndField) {
    test::UiTestWorld ui;
    // The misspelt "methd" is deliberate and is the field that must be refused.
    const char* bad = R"([{"name": "Menu", "children": [{"name": "Back", "components": [
        {"type": "Button", "fields": {"onClick": [{"target": "Menu", "methd": "Resume"}]}}]}]}])";
    try {
        ObjectSerializer::load(nlohmann::json::parse(bad), ui.world, nullptr, "menu.json", true);
        // Reached only if load returns normally. FAIL records the failure and leaves the test, so
        // the handler below is for what parsing or loading throws.
        FAIL() << "accepted an unknown field";
    } catch (const std::exception& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("menu.json"), std::string::npos) << msg;
        // "Back" is the nested object that holds the faulty component, so naming only the root
        // "Menu" would not pass.
        EXPECT_NE(msg.find("Back"), std::string::npos) << msg;
        EXPECT_NE(msg.find("methd"), std::string::npos) << msg;
    }
}

}  // namespace
}  // namespace zz
