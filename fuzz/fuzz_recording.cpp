// Input recordings: parsed, written back (which must read back the same), and their frames
// played into the input layer.
#include "FuzzSupport.h"
#include "app/runner/InputRecording.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zz::fuzz::quiet();
    static zz::InputState* input = new zz::InputState(zz::InputBindings::loadFile(zz::Input::defaultBindingsPath()));
    try {
        const auto rec = zz::app::InputRecording::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
        const std::string text = rec.toText();
        if (zz::app::InputRecording::parse(text, "again.json").toText() != text) std::abort();
        for (const auto& f : rec.frames)
            if (input->fits(f.input)) input->sampleFrom(f.input);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
