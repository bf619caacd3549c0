// A transform's list of children: kept inside the transform while it is short and in a block
// of its own beyond that. Whatever the length and however children come and go (made under a
// parent, re-parented, re-ordered, destroyed), every way of reading the list gives the
// children in their order, and changes above still reach every child.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zz {
namespace {

using Expected = std::map<const Transform*, std::vector<Transform*>>;

// Every reader of the list against the expected children of `t`.
void expectChildren(const Transform& t, const std::vector<Transform*>& want, const std::string& when) {
    const std::string what = t.gameObject().name() + " " + when;
    const TransformChildren& kids = t.children();
    ASSERT_EQ(kids.size(), want.size()) << what;
    EXPECT_EQ(t.childCount(), static_cast<int>(want.size())) << what;
    EXPECT_EQ(kids.empty(), want.empty()) << what;
    EXPECT_EQ(std::vector<Transform*>(kids.begin(), kids.end()), want) << what << " (forwards)";
    EXPECT_EQ(std::vector<Transform*>(kids.rbegin(), kids.rend()), std::vector<Transform*>(want.rbegin(), want.rend()))
        << what << " (backwards)";
    EXPECT_EQ(std::vector<Transform*>(kids), want) << what << " (copied)";
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(kids[i], want[i]) << what << " [" << i << "]";
        EXPECT_EQ(t.child(static_cast<int>(i)), want[i]) << what << " child(" << i << ")";
        EXPECT_EQ(want[i]->parent(), &t) << what << " parent of " << i;
        EXPECT_EQ(want[i]->siblingIndex(), static_cast<int>(i)) << what << " sibling index of " << i;
    }
    if (!want.empty()) {
        EXPECT_EQ(kids.front(), want.front()) << what;
        EXPECT_EQ(kids.back(), want.back()) << what;
    }
}

void expectAll(const Expected& expected, const std::string& when) {
    for (const auto& [t, want] : expected) expectChildren(*t, want, when);
}

void erase(std::vector<Transform*>& v, Transform* t) { v.erase(std::find(v.begin(), v.end(), t)); }

// Parents with counts of children around the inline capacity, each child's place changed in
// every way, the list read completely after each change.
struct ChildEdit {
    const char* name;
    void (*apply)(World& world, Transform& parent, Transform& other, Expected& expected, size_t index);
};

const ChildEdit kEdits[] = {
    {"moved to another parent keeping its world pose",
     [](World&, Transform& parent, Transform& other, Expected& e, size_t i) {
         Transform* c = e[&parent][i];
         c->setParent(&other);
         erase(e[&parent], c);
         e[&other].push_back(c);
     }},
    {"moved to another parent keeping its local pose",
     [](World&, Transform& parent, Transform& other, Expected& e, size_t i) {
         Transform* c = e[&parent][i];
         c->setParent(&other, false);
         erase(e[&parent], c);
         e[&other].push_back(c);
     }},
    {"moved to the top", [](World&, Transform& parent, Transform&, Expected& e, size_t i) {
         Transform* c = e[&parent][i];
         c->setParent(nullptr);
         erase(e[&parent], c);
     }},
    {"made first", [](World&, Transform& parent, Transform&, Expected& e, size_t i) {
         Transform* c = e[&parent][i];
         c->setSiblingIndex(0);
         erase(e[&parent], c);
         e[&parent].insert(e[&parent].begin(), c);
     }},
    {"made last", [](World&, Transform& parent, Transform&, Expected& e, size_t i) {
         Transform* c = e[&parent][i];
         c->setSiblingIndex(1000);
         erase(e[&parent], c);
         e[&parent].push_back(c);
     }},
    {"moved one later", [](World&, Transform& parent, Transform&, Expected& e, size_t i) {
         Transform* c = e[&parent][i];
         c->setSiblingIndex(static_cast<int>(i) + 1);
         erase(e[&parent], c);
         e[&parent].insert(e[&parent].begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, e[&parent].size())), c);
     }},
    {"destroyed at once", [](World& world, Transform& parent, Transform&, Expected& e, size_t i) {
         Transform* c = e[&parent][i];
         erase(e[&parent], c);
         world.destroyImmediate(&c->gameObject());
     }},
    {"destroyed at the end of the frame", [](World& world, Transform& parent, Transform&, Expected& e, size_t i) {
         Transform* c = e[&parent][i];
         world.destroy(&c->gameObject());
         world.runFrame(0.0f);
         erase(e[&parent], c);
     }},
    {"given a new sibling after it", [](World& world, Transform& parent, Transform&, Expected& e, size_t) {
         e[&parent].push_back(&world.createGameObject("late", &parent)->transform());
     }},
};

struct EditCase {
    size_t edit;
    size_t count;
    size_t index;
};

std::vector<EditCase> editCases() {
    std::vector<EditCase> out;
    for (size_t edit = 0; edit < std::size(kEdits); ++edit)
        for (size_t count : {1, 2, 3, 4, 5, 9})
            for (size_t index : {size_t(0), count / 2, count - 1})
                if (index < count && (index != count / 2 || (count / 2 != 0 && count / 2 != count - 1)))
                    out.push_back({edit, count, index});
    return out;
}

class TransformChildEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(TransformChildEdits, EveryReadingOfTheListFollowsTheChange) {
    const EditCase& k = GetParam();
    World world;
    Transform& parent = world.createGameObject("parent")->transform();
    Transform& other = world.createGameObject("other")->transform();
    Expected e{{&parent, {}}, {&other, {}}};
    // The other parent has children of its own, some made under it, some moved there.
    e[&other].push_back(&world.createGameObject("resident", &other)->transform());
    for (size_t i = 0; i < k.count; ++i)
        e[&parent].push_back(&world.createGameObject("c" + std::to_string(i), &parent)->transform());
    Transform& mover = world.createGameObject("mover")->transform();
    mover.setParent(&other);
    e[&other].push_back(&mover);
    expectAll(e, "as made");
    kEdits[k.edit].apply(world, parent, other, e, k.index);
    expectAll(e, std::string("after one was ") + kEdits[k.edit].name);
    // A list that shrank can grow again, and one that grew can shrink to nothing.
    for (int i = 0; i < 4; ++i) e[&parent].push_back(&world.createGameObject("more", &parent)->transform());
    expectAll(e, "after four more");
    while (!e[&parent].empty()) {
        Transform* c = e[&parent].front();
        c->setParent(&other);
        erase(e[&parent], c);
        e[&other].push_back(c);
    }
    expectAll(e, "after all moved away");
}

INSTANTIATE_TEST_SUITE_P(Counts, TransformChildEdits, ::testing::ValuesIn(editCases()),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                             std::string name;
                             for (const char* p = kEdits[info.param.edit].name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name + "_child_" + std::to_string(info.param.index) + "_of_" +
                                    std::to_string(info.param.count);
                         });

// Random edits of a small forest, checked against a plain model of every list after each.
TEST(TransformChildren, RandomEditsOfAForestKeepEveryListInOrder) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
        World world;
        std::vector<Transform*> nodes;
        Expected e;
        for (int i = 0; i < 40; ++i) {
            Transform* parent = nodes.empty() || pick(6) == 0 ? nullptr : nodes[pick(nodes.size())];
            Transform& t = world.createGameObject("n" + std::to_string(i), parent)->transform();
            nodes.push_back(&t);
            e[&t];
            if (parent) e[parent].push_back(&t);
        }
        for (int step = 0; step < 300; ++step) {
            Transform* t = nodes[pick(nodes.size())];
            if (pick(3) == 0 && t->parent()) {
                auto& sib = e[t->parent()];
                const size_t index = pick(sib.size() + 2);
                t->setSiblingIndex(static_cast<int>(index));
                erase(sib, t);
                sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(std::min(index, sib.size())), t);
            } else {
                Transform* to = pick(8) == 0 ? nullptr : nodes[pick(nodes.size())];
                Transform* from = t->parent();
                t->setParent(to, pick(2) == 0);
                if (t->parent() != from) {  // refused when `to` is t or below it
                    if (from) erase(e[from], t);
                    if (to) e[to].push_back(t);
                }
            }
            expectAll(e, "seed " + std::to_string(seed) + " step " + std::to_string(step));
            if (HasFatalFailure()) return;
        }
    }
}

// A change of a parent with many children bumps every child's version, including children
// that are dirty already, and makes every child's world pose follow.
TEST(TransformChildren, AChangeReachesEveryChildOfALongList) {
    for (size_t count : {1, 2, 3, 6, 17}) {
        World world;
        Transform& parent = world.createGameObject("parent")->transform();
        std::vector<Transform*> kids;
        for (size_t i = 0; i < count; ++i) {
            kids.push_back(&world.createGameObject("c" + std::to_string(i), &parent)->transform());
            kids.back()->setLocalPosition({float(i), 0, 0});
        }
        // Every other child read clean first; the rest stay dirty.
        for (size_t i = 0; i < count; i += 2) (void)kids[i]->position();
        std::vector<uint32_t> before;
        for (Transform* k : kids) before.push_back(k->version());
        parent.setLocalPosition({0, 5, 0});
        for (size_t i = 0; i < count; ++i) {
            EXPECT_NE(kids[i]->version(), before[i]) << "child " << i << " of " << count;
            EXPECT_EQ(kids[i]->position(), Vector3(float(i), 5, 0)) << "child " << i << " of " << count;
        }
    }
}

// Destruction of children while their list is walked (requests from a loop over the list),
// and of wide subtrees at once, whose lists the world walks to free everything below.
TEST(TransformChildren, DestroyingChildrenWhileTheirListIsWalked) {
    for (size_t count : {2, 3, 5, 12}) {
        const std::string when = std::to_string(count) + " children";
        World world;
        Transform& parent = world.createGameObject("parent")->transform();
        std::vector<Handle<GameObject>> kids;
        for (size_t i = 0; i < count; ++i)
            kids.emplace_back(world.createGameObject("c" + std::to_string(i), &parent));
        for (Transform* c : parent.children()) world.destroy(&c->gameObject());
        EXPECT_EQ(parent.childCount(), static_cast<int>(count)) << when << ": destruction waits for the frame's end";
        world.runFrame(0.0f);
        EXPECT_EQ(parent.childCount(), 0) << when;
        for (auto& k : kids) EXPECT_FALSE(k) << when;
        // The emptied list takes new children again.
        Transform& again = world.createGameObject("again", &parent)->transform();
        expectChildren(parent, {&again}, when + ", refilled");

        // A wide subtree two levels deep goes at once; its neighbour keeps its own list.
        Transform& doomed = world.createGameObject("doomed", &parent)->transform();
        Transform& neighbour = world.createGameObject("neighbour", &parent)->transform();
        std::vector<Handle<GameObject>> below;
        std::vector<Transform*> neighbours;
        for (size_t i = 0; i < count; ++i) {
            GameObject* c = world.createGameObject("d" + std::to_string(i), &doomed);
            below.emplace_back(c);
            for (size_t j = 0; j < count; ++j) below.emplace_back(world.createGameObject("g", &c->transform()));
            neighbours.push_back(&world.createGameObject("n" + std::to_string(i), &neighbour)->transform());
        }
        world.destroyImmediate(&doomed.gameObject());
        for (auto& d : below) EXPECT_FALSE(d) << when;
        expectChildren(parent, {&again, &neighbour}, when + ", after the subtree went");
        expectChildren(neighbour, neighbours, when + ", the neighbour's");
    }
}

}  // namespace
}  // namespace zz
