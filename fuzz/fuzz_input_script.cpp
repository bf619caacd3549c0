// Input scripts of the headless runner: parsed against the shipped bindings, then played.
#include "FuzzSupport.h"
#include "app/runner/InputScript.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/input/InputState.h"
#include <stdexcept>

// One input state is built on the first run and kept for all later ones, so each run has to clear
// what its script left there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zz::fuzz::quiet();
    static zz::InputState* input = new zz::InputState(zz::InputBindings::loadFile(zz::Input::defaultBindingsPath()));
    try {
        zz::app::InputScript script =
            zz::app::InputScript::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", input);
        // At most eight steps, at times 0, 0.5 up to 3.5, so a long script cannot stall the run.
        for (int frame = 0; frame < 8 && !script.finished(); ++frame) {
            script.apply(frame * 0.5, *input);
            input->sample(0.5f);
        }
    } catch (const std::runtime_error&) {
    }
    // Reached after a parse error too, since the catch falls through to here.
    input->script().clear();
    input->releaseAll();
    input->sample(0.0f);
    return 0;
}
