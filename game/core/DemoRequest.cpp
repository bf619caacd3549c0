/*
 * Swaps the open preference store for the length of a demo; the remembered path doubles as the
 * playing flag, so a repeated request cannot replace it with the demo store's.
 */
#include "game/core/DemoRequest.h"
#include "engine/platform/PreferenceStore.h"

namespace game {

void DemoRequest::request() {
    if (!_savedStore) {
        zz::PlayerPrefs::save();
        _savedStore = zz::PlayerPrefs::store().path();
        zz::PlayerPrefs::open("");
    }
    _pending = true;
}

bool DemoRequest::take() {
    const bool pending = _pending;
    _pending = false;
    return pending;
}

void DemoRequest::finish() {
    _pending = false;
    if (!_savedStore) return;
    zz::PlayerPrefs::open(*_savedStore);
    _savedStore.reset();
}

}  // namespace game
