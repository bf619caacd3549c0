// The preference store's file: whatever is on disk, opening it neither crashes nor loses the
// values written after; a file that is no store stays as it was.
#include "FuzzSupport.h"
#include "engine/core/FileReader.h"
#include "engine/platform/PreferenceStore.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zz::fuzz::quiet();
    namespace fs = std::filesystem;
    const fs::path dir = zz::fuzz::scratch() / "prefs";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const std::string file = (dir / "prefs.json").string();
    zz::fuzz::writeFile(file, data, size);
    const bool foreign = !zz::PreferenceStore::notAStore(file).empty();
    {
        zz::PreferenceStore store(file);
        for (const auto& [key, value] : store.values()) (void)key, (void)value;
        store.setInt("Saved", 7);
        store.setFloat("Player X", 1.5f);
    }
    zz::PreferenceStore again(file);
    if (foreign) {
        // Untouched: the same bytes as before.
        std::string text, error;
        if (!zz::FileReader::read(file, zz::FileReader::kSmallLimit, text, error) || text.size() != size ||
            (size && text.compare(0, size, reinterpret_cast<const char*>(data), size) != 0))
            std::abort();
    } else if (again.getInt("Saved") != 7 || again.getFloat("Player X") != 1.5f) {
        std::abort();  // a value written through was lost
    }
    return 0;
}
