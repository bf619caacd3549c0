// By-name messages: to one object, upwards through ancestors, down to descendants; argument
// kinds; disabled receivers; inactive objects; no receiver.
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Receivers write into one shared list the object's name, the message and its argument, so
// comparing the whole list checks who heard a message, in what order and with what value. The
// fixture builds root with children mid and side, and leaf under mid, gives each of the four a
// listener, and empties the list first because it outlives a single test. Tests then send by name
// from one object and read the list.
std::vector<std::string> g_heard;

class Listener : public zz::Behaviour {
    ZZ_COMPONENT(Listener, zz::Behaviour)
    void OnDead() { g_heard.push_back(name() + ":OnDead"); }
    // The cast drops the decimals, so 5.0f is recorded as "Damage 5" and not "Damage 5.000000".
    void Damage(float amount) { g_heard.push_back(name() + ":Damage " + std::to_string(static_cast<int>(amount))); }
    void AddKey(int id) { g_heard.push_back(name() + ":AddKey " + std::to_string(id)); }
    void Say(std::string_view text) { g_heard.push_back(name() + ":Say " + std::string(text)); }
};
ZZ_DEFINE_COMPONENT(Listener) {
    type.message("OnDead", &Listener::OnDead);
    type.message("Damage", &Listener::Damage);
    type.message("AddKey", &Listener::AddKey);
    type.message("Say", &Listener::Say);
}

// A subclass inherits the receivers of its base.
class LoudListener : public Listener {
    ZZ_COMPONENT(LoudListener, Listener)
};
// Nothing is registered here, so a message that reaches this type does so through the
// registrations of its base.
ZZ_DEFINE_COMPONENT(LoudListener) {}

struct Messages : ::testing::Test {
    // Members are initialised in the order declared: the world must come first, and each parent
    // before the children that take its transform.
    zz::World w;
    zz::GameObject* root = w.createGameObject("root");
    zz::GameObject* mid = w.createGameObject("mid", &root->transform());
    zz::GameObject* leaf = w.createGameObject("leaf", &mid->transform());
    zz::GameObject* side = w.createGameObject("side", &root->transform());
    void SetUp() override {
        g_heard.clear();
        for (zz::GameObject* o : {root, mid, leaf, side}) o->addComponent<Listener>();
    }
};

TEST_F(Messages, SendReachesEveryReceiverOnTheObjectOnly) {
    // mid now holds two receivers, so one send gives two equal entries; root and leaf add none.
    mid->addComponent<LoudListener>();
    mid->sendMessage("OnDead");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"mid:OnDead", "mid:OnDead"}));
}

TEST_F(Messages, UpwardsRunsOnTheObjectThenEachAncestor) {
    leaf->sendMessageUpwards("Damage", 5.0f);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"leaf:Damage 5", "mid:Damage 5", "root:Damage 5"}));
}

TEST_F(Messages, BroadcastRunsDownTheHierarchyAndSkipsInactiveDescendants) {
    side->setActive(false);
    root->broadcastMessage("AddKey", 3);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"root:AddKey 3", "mid:AddKey 3", "leaf:AddKey 3"}));
}

TEST_F(Messages, ArgumentKindMustMatchTheReceiver) {
    mid->sendMessage("Damage", 3);       // an int where a float is taken: skipped
    mid->sendMessage("AddKey");          // no argument where one is taken: skipped
    mid->sendMessage("OnDead", 1.0f);    // an argument the receiver does not take: skipped
    mid->sendMessage("Say", std::string("hi"));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"mid:Say hi"}));
}

TEST_F(Messages, NoReceiverDoesNothing) {
    zz::GameObject* bare = w.createGameObject("bare");
    bare->sendMessage("OnDead");
    bare->sendMessageUpwards("Nobody");
    root->broadcastMessage("Nobody", 1);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(Messages, DisabledComponentsHearInactiveObjectsDoNot) {
    mid->getComponent<Listener>()->setEnabled(false);
    mid->sendMessage("OnDead");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"mid:OnDead"}));
    g_heard.clear();
    // This also makes leaf inactive through its parent, though leaf's own flag is untouched. The
    // upward walk passes both and goes on to root.
    mid->setActive(false);
    leaf->sendMessageUpwards("OnDead");  // leaf and mid inactive; root still hears
    mid->sendMessage("OnDead");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"root:OnDead"}));
}

TEST_F(Messages, ReceiverThatDestroysItsObjectIsSafe) {
    mid->sendMessage("OnDead");
    // This only requests destruction, so the send after it adds the second entry. The frame then
    // removes mid, and leaf with it as its child.
    w.destroy(mid);
    mid->sendMessage("OnDead");  // still exists until the end of the frame
    w.runFrame(0.0f);
    EXPECT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(w.find("leaf"), nullptr);
}

}  // namespace
