/*
 * Stores baked meshes in a binary file and reads them back only after checking them. A file holds
 * the magic, layout version, key, settings, grid values, and the tiles each with its size, closed
 * by a checksum over all of that. store and load have to walk these fields in the same order,
 * since nothing in the file names them. Values are raw memory bytes, so a file suits machines with
 * the same byte order. The key uses the same hash as the checksum, but over the bake's input.
 */
#include "engine/navigation/NavMeshCache.h"
#include "engine/core/FileReader.h"
#include "engine/core/TempFile.h"
#include <cstdio>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace zz {

namespace {

constexpr char kMagic[8] = {'Z', 'Z', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raise this when the order, type or meaning of a stored field changes. It goes into both the key
// and the file, so older files are no longer looked up or accepted.
constexpr uint32_t kLayoutVersion = 1;
// Far above any level's mesh; a larger file is not ours.
constexpr size_t kMaxFileSize = 256 * FileReader::kMiB;

struct Hasher {
    uint64_t h = 1469598103934665603ull;  // FNV-1a 64
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(T v) {
        // Takes the bytes as they lie in memory, so T must have no padding. Width matters too: a 1
        // stored as uint8_t hashes differently from a 1 stored as uint32_t.
        bytes(&v, sizeof(v));
    }
    void real(float f) { value(f == 0.0f ? 0.0f : f); }  // -0 and +0 are the same geometry
};

// Every bake setting, once: the cache key and the file both walk this list, so a setting
// cannot take part in one and not the other. A new field of NavBakeSettings goes here too.
template <class Settings, class Visit>
bool forEachSetting(Settings& s, Visit&& visit) {
    // Checks the total size only: 12 floats and one int, 52 bytes where both take four.
    static_assert(sizeof(NavBakeSettings) == 12 * sizeof(float) + sizeof(int),
                  "a bake setting was added or removed: list it here");
    // This order is part of the file layout. The chain stops at the first visit that returns
    // false, which is how a read that runs out of bytes reports failure.
    return visit(s.agentRadius) && visit(s.agentHeight) && visit(s.maxClimb) && visit(s.maxSlope) &&
           visit(s.cellSize) && visit(s.cellHeight) && visit(s.minRegionSize) && visit(s.mergeRegionSize) &&
           visit(s.maxEdgeLength) && visit(s.maxEdgeError) && visit(s.detailSampleDistance) &&
           visit(s.detailSampleMaxError) && visit(s.tileSize);
}

void hashSettings(Hasher& h, const NavBakeSettings& s) {
    forEachSetting(s, [&h](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>) h.real(v);
        else h.value(v);
        return true;
    });
}

class Writer {
public:
    template <class T>
    void value(const T& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof(T));
    }
    void bytes(const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
    std::vector<uint8_t> out;
};

class Reader {
public:
    // end is the end of the checked body, so the checksum behind it is never read as a field.
    Reader(const std::vector<uint8_t>& b, size_t end) : _b(b), _end(end) {}
    template <class T>
    bool value(T& v) {
        if (_pos + sizeof(T) > _end) return false;
        std::memcpy(&v, _b.data() + _pos, sizeof(T));
        _pos += sizeof(T);
        return true;
    }
    bool bytes(std::vector<uint8_t>& v, size_t n) {
        // Compares with what is left instead of adding n to _pos, so a huge size from the file
        // cannot overflow. _pos never passes _end, which keeps the subtraction valid.
        if (n > _end - _pos) return false;
        v.assign(_b.begin() + _pos, _b.begin() + _pos + n);
        _pos += n;
        return true;
    }
    bool atEnd() const { return _pos == _end; }
    size_t remaining() const { return _end - _pos; }

private:
    const std::vector<uint8_t>& _b;
    size_t _end;
    size_t _pos = 0;
};

void writeSettings(Writer& w, const NavBakeSettings& s) {
    forEachSetting(s, [&w](const auto& v) {
        w.value(v);
        return true;
    });
}

bool readSettings(Reader& r, NavBakeSettings& s) {
    return forEachSetting(s, [&r](auto& v) { return r.value(v); });
}

uint64_t checksum(const std::vector<uint8_t>& b, size_t n) {
    Hasher h;
    h.bytes(b.data(), n);
    return h.h;
}

}  // namespace

uint64_t NavMeshCache::key(const NavBuildInput& input, const NavBakeSettings& settings) {
    Hasher h;
    h.value(kLayoutVersion);
    // Hashes the sanitized settings, the ones bakeNavMesh really uses, so raw settings that
    // sanitize to the same values share a file.
    hashSettings(h, settings.sanitized());
    for (const NavBuildInput::Mesh& m : input.meshes) {
        h.value(uint8_t(m.solid));
        // The counts mark where one list ends and the next begins. They are widened to 64 bits so
        // the key does not depend on the size of size_t.
        h.value(uint64_t(m.vertices.size()));
        for (const glm::vec3& v : m.vertices) {
            h.real(v.x);
            h.real(v.y);
            h.real(v.z);
        }
        h.value(uint64_t(m.indices.size()));
        h.bytes(m.indices.data(), m.indices.size() * sizeof(uint32_t));
    }
    // Doorways change the polygons; levels without any keep their earlier keys.
    for (const NavBuildInput::Doorway& d : input.doorways)
        for (float f : {d.center.x, d.center.y, d.center.z, d.halfExtents.x, d.halfExtents.y, d.halfExtents.z,
                        d.rotation.w, d.rotation.x, d.rotation.y, d.rotation.z})
            h.real(f);
    return h.h;
}

std::filesystem::path NavMeshCache::fileFor(uint64_t key) const {
    char name[32];
    // Sixteen hex digits padded with zeros: key 255 becomes 00000000000000ff.navmesh, 24
    // characters and well within the buffer.
    std::snprintf(name, sizeof(name), "%016llx.navmesh", (unsigned long long)key);
    return _dir / name;
}

std::optional<NavMeshData> NavMeshCache::load(uint64_t key, std::string* error) const {
    const std::filesystem::path file = fileFor(key);
    auto fail = [&](const std::string& why) {
        if (error) *error = file.string() + ": " + why;
        return std::optional<NavMeshData>();
    };
    std::error_code ec;
    // Looks at the entry itself without following a link, so a dangling link goes on to the read
    // instead of counting as not cached.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return fail("not cached");
    std::vector<uint8_t> b;
    std::string why;
    if (!FileReader::read(file.string(), kMaxFileSize, b, why)) {
        if (error) *error = why;
        return std::nullopt;
    }
    // Ensures 16 bytes, so that the subtraction below cannot wrap around and the magic can be read
    // in full.
    if (b.size() < sizeof(kMagic) + sizeof(uint64_t)) return fail("truncated");
    const size_t body = b.size() - sizeof(uint64_t);
    uint64_t stored = 0;
    std::memcpy(&stored, b.data() + body, sizeof(stored));
    if (stored != checksum(b, body)) return fail("damaged (checksum mismatch)");
    Reader r(b, body);
    char magic[8];
    uint32_t version = 0;
    uint64_t fileKey = 0;
    // The results need no check, because the size test above guarantees these eight bytes.
    for (char& c : magic) r.value(c);
    if (std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) return fail("not a navmesh cache file");
    if (!r.value(version) || version != kLayoutVersion) return fail("written by another version");
    // Catches a file that was copied or renamed to another key's name.
    if (!r.value(fileKey) || fileKey != key) return fail("written for other geometry");
    NavMeshData data;
    uint32_t tileCount = 0;
    if (!readSettings(r, data.settings) || !r.value(data.origin.x) || !r.value(data.origin.y) ||
        !r.value(data.origin.z) || !r.value(data.tileWidth) || !r.value(data.maxTiles) ||
        !r.value(data.maxPolysPerTile) || !r.value(tileCount))
        return fail("truncated header");
    // Each tile takes at least its size field: more tiles than that cannot be in the file.
    if (tileCount > r.remaining() / sizeof(uint32_t)) return fail("more tiles than bytes");
    for (uint32_t i = 0; i < tileCount; ++i) {
        uint32_t size = 0;
        std::vector<uint8_t> tile;
        if (!r.value(size) || !r.bytes(tile, size)) return fail("truncated tile");
        data.tiles.push_back(std::move(tile));
    }
    if (!r.atEnd()) return fail("trailing bytes");
    return data;
}

bool NavMeshCache::store(uint64_t key, const NavMeshData& data, std::string* error) const {
    Writer w;
    // Written byte by byte, without a length, just as load reads it.
    for (char c : kMagic) w.value(c);
    w.value(kLayoutVersion);
    w.value(key);
    writeSettings(w, data.settings);
    w.value(data.origin.x);
    w.value(data.origin.y);
    w.value(data.origin.z);
    w.value(data.tileWidth);
    w.value(data.maxTiles);
    w.value(data.maxPolysPerTile);
    w.value(uint32_t(data.tiles.size()));
    for (const auto& tile : data.tiles) {
        w.value(uint32_t(tile.size()));
        w.bytes(tile);
    }
    // Has to be the last value written. The checksum is computed before it is appended, so it
    // covers everything but itself.
    w.value(checksum(w.out, w.out.size()));

    const std::filesystem::path file = fileFor(key);
    std::error_code ec;
    std::filesystem::create_directories(_dir, ec);
    std::string tmpName, why;
    if (!TempFile::write(file.string(), w.out.data(), w.out.size(), false, tmpName, why)) {
        if (error) *error = why;
        return false;
    }
    const std::filesystem::path tmp = tmpName;
    // Readers find either the previous file or the complete new one under the final name.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // The message is built first because remove reuses ec.
        if (error) *error = file.string() + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace zz
