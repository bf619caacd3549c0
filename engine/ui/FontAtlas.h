#pragma once
#include "engine/ui/UiTypes.h"

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace zz {

// The TrueType faces the UI draws with (content/fonts), rasterised by FreeType at exactly the
// pixel sizes on screen, so text stays crisp at any window size instead of being a bitmap
// scaled up or down. Text asks for a face, a style and a size while it draws; a size the atlas
// lacks is drawn from the nearest one for that frame and added before the next, and sizes
// nobody drew for a while are dropped at the next rebuild. Needs no GL: the UI pass uploads
// the atlas when it has a context.
class FontAtlas {
public:
    explicit FontAtlas(ImFontAtlas& atlas);

    static constexpr const char* kDefaultFace = "fonts/DejaVuSans.ttf";
    static constexpr int kDefaultPixels = 13;  // the GUI's plain size, also ImGui's own font
    // Larger text is drawn from this size scaled up: an atlas of every glyph at 300 pixels
    // would not fit in a texture.
    static constexpr int kMaxPixels = 96;

    // The font to draw text of `pixels` height with `face` (a content file; empty for the
    // default face). Draw it at `pixels`; until the exact size is built, another size stands in.
    ImFont* font(const std::string& face, FontStyle style, int pixels);
    // The pixel size kept in the atlas for text drawn at `size`: the size itself on screen;
    // on world panels, whose text grows and shrinks with distance, a few steps only.
    static int pixelsFor(float size, bool worldPanel);

    // Between frames: builds the atlas again when text asked for sizes it lacks. True when it
    // did (a GPU copy must be made again).
    bool update();
    int builds() const { return _builds; }

    struct Key {
        std::string file;
        bool bold = false;    // drawn bolder by FreeType (a face without a bold file)
        bool italic = false;  // slanted by FreeType
        int pixels = 0;
        auto operator<=>(const Key&) const = default;
    };
    std::vector<Key> built() const;  // what the atlas holds now

private:
    struct Entry {
        ImFont* font = nullptr;  // null: asked for, not built yet
        uint64_t lastUsed = 0;
    };
    Key keyFor(const std::string& face, FontStyle style, int pixels) const;
    void build();

    ImFontAtlas& _atlas;
    std::map<Key, Entry> _entries;
    uint64_t _frame = 0;
    bool _wanted = false;
    int _builds = 0;
};

}  // namespace zz
