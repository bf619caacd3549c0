#include "engine/ui/FontAtlas.h"

#include "engine/core/Asset.h"
#include "engine/core/Log.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace zz {
namespace {

// Latin-1 and Latin Extended-A (the accents of the European languages), general punctuation
// (dashes, quotes, ellipsis) and the euro sign.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x205E, 0x20AC, 0x20AC, 0};

// How long a size stays in the atlas after text last used it.
constexpr uint64_t kKeepFrames = 600;
// Past this many sizes the least recently used go first.
constexpr size_t kMaxFonts = 32;

// Face files, read once for the run; the atlas only borrows them.
const std::vector<uint8_t>* faceData(const std::string& file) {
    static std::map<std::string, std::unique_ptr<std::vector<uint8_t>>> faces;
    auto it = faces.find(file);
    if (it == faces.end()) {
        std::unique_ptr<std::vector<uint8_t>> bytes;
        std::ifstream in(Assets::path(file), std::ios::binary);
        if (in) bytes = std::make_unique<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                std::istreambuf_iterator<char>());
        if (!bytes || bytes->empty()) {
            log("UI: " + Assets::path(file) + ": cannot be read; text falls back to " +
                std::string(FontAtlas::kDefaultFace));
            bytes.reset();
        }
        it = faces.emplace(file, std::move(bytes)).first;
    }
    return it->second.get();
}

// "fonts/DejaVuSans.ttf" -> "fonts/DejaVuSans-Bold.ttf" when that file is there.
const std::string& boldSibling(const std::string& file) {
    static std::map<std::string, std::string> siblings;
    auto it = siblings.find(file);
    if (it != siblings.end()) return it->second;
    std::string bold;
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos) {
        bold = file.substr(0, dot) + "-Bold" + file.substr(dot);
        std::error_code ec;
        if (!std::filesystem::exists(Assets::path(bold), ec)) bold.clear();
    }
    return siblings.emplace(file, std::move(bold)).first->second;
}

}  // namespace

FontAtlas::FontAtlas(ImFontAtlas& atlas) : _atlas(atlas) {
    _atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    _atlas.FontBuilderFlags = 0;  // FreeType's own hinting: stems land on whole pixels
    _entries[keyFor({}, FontStyle::Normal, kDefaultPixels)] = {};
    build();
}

int FontAtlas::pixelsFor(float size, bool worldPanel) {
    int p = static_cast<int>(std::lround(size));
    if (worldPanel && p > 12) p = p <= 24 ? (p + 1) / 2 * 2 : (p + 2) / 4 * 4;
    return std::clamp(p, 6, kMaxPixels);
}

FontAtlas::Key FontAtlas::keyFor(const std::string& face, FontStyle style, int pixels) const {
    Key k;
    k.file = face.empty() || !faceData(face) ? kDefaultFace : face;
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    if (bold) {
        const std::string sibling = boldSibling(k.file);
        if (!sibling.empty() && faceData(sibling)) k.file = sibling;
        else k.bold = true;
    }
    k.italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
    k.pixels = std::clamp(pixels, 6, kMaxPixels);
    return k;
}

ImFont* FontAtlas::font(const std::string& face, FontStyle style, int pixels) {
    const Key key = keyFor(face, style, pixels);
    Entry& e = _entries[key];
    e.lastUsed = _frame;
    if (e.font) return e.font;
    _wanted = true;
    // Meanwhile: the built size nearest to it, of the same face if there is one.
    ImFont* best = nullptr;
    int bestScore = 1 << 30;
    for (const auto& [k, other] : _entries) {
        if (!other.font) continue;
        const int score = std::abs(k.pixels - key.pixels) + (k.file == key.file ? 0 : 1000) +
                          (k.bold == key.bold && k.italic == key.italic ? 0 : 100);
        if (score < bestScore) {
            bestScore = score;
            best = other.font;
        }
    }
    return best;
}

bool FontAtlas::update() {
    ++_frame;
    if (!_wanted) return false;
    build();
    return true;
}

void FontAtlas::build() {
    // Drop what nobody drew lately; the default size stays, it is ImGui's own font.
    const Key pinned = keyFor({}, FontStyle::Normal, kDefaultPixels);
    for (auto it = _entries.begin(); it != _entries.end();)
        it = it->first != pinned && _frame > it->second.lastUsed + kKeepFrames ? _entries.erase(it) : std::next(it);
    while (_entries.size() > kMaxFonts) {
        auto oldest = _entries.end();
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->first != pinned && (oldest == _entries.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        _entries.erase(oldest);
    }
    _atlas.Clear();
    // The pinned default first: ImGui's own widgets use the first font.
    std::vector<const Key*> order{&_entries.find(pinned)->first};
    for (const auto& [k, e] : _entries)
        if (k != pinned) order.push_back(&k);
    for (const Key* k : order) {
        const std::vector<uint8_t>* data = faceData(k->file);
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        config.PixelSnapH = true;  // whole-pixel advances: every glyph lands on the pixel grid
        config.OversampleH = config.OversampleV = 1;
        config.FontBuilderFlags = (k->bold ? ImGuiFreeTypeBuilderFlags_Bold : 0) |
                                  (k->italic ? ImGuiFreeTypeBuilderFlags_Oblique : 0);
        config.SizePixels = static_cast<float>(k->pixels);
        std::snprintf(config.Name, sizeof(config.Name), "%s %dpx", k->file.c_str(), k->pixels);
        ImFont* f = data ? _atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(data->data()),
                                                        static_cast<int>(data->size()), config.SizePixels, &config,
                                                        kRanges)
                         : _atlas.AddFontDefault(&config);  // no font files at all: ImGui's bitmap font
        _entries[*k].font = f;
    }
    _atlas.Build();
    _wanted = false;
    ++_builds;
}

std::vector<FontAtlas::Key> FontAtlas::built() const {
    std::vector<Key> out;
    for (const auto& [k, e] : _entries)
        if (e.font) out.push_back(k);
    return out;
}

}  // namespace zz
