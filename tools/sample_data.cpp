#include "sample_data.h"

#include "log/log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <system_error>
#include <utility>

namespace
{
namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

constexpr float pi = 3.14159265f;
constexpr std::uint8_t file_header_byte = 0x01;  // byte 0 of ATR and ATI files: never compared

// ---- bytes ----

void put_u8(bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void put_u16(bytes& out, std::uint32_t v)
{
    put_u8(out, v);
    put_u8(out, v >> 8);
}

void put_u32(bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        put_u8(out, v >> (8 * i));
}

void put_i32(bytes& out, std::int32_t v)
{
    put_u32(out, static_cast<std::uint32_t>(v));
}

void put_f32(bytes& out, float v)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    put_u32(out, u);
}

void put_text(bytes& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
}

void put_c_string(bytes& out, const std::string& s)
{
    put_text(out, s);
    out.push_back(0);
}

void append(bytes& out, const bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

bytes floats(std::initializer_list<float> values)
{
    bytes out;
    for (float v : values)
        put_f32(out, v);
    return out;
}

bytes c_string(const std::string& s)
{
    bytes out;
    put_c_string(out, s);
    return out;
}

// ACTOR_MESH, ACTORINSTANCES and PRECACHEFILE payloads: one leading byte (the text's length, as
// post-header strings have it), then the text and its NUL.
bytes counted_path(const std::string& s)
{
    bytes out;
    put_u8(out, static_cast<std::uint32_t>(s.size() % 256));
    put_c_string(out, s);
    return out;
}

// A small deterministic generator, so that every run writes the same bytes.
class random_source
{
public:
    explicit random_source(std::uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}

    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Uniform in [low, high).
    float range(float low, float high)
    {
        return low + (high - low) * static_cast<float>(next() % 100000u) / 100000.0f;
    }

private:
    std::uint32_t m_state;
};

// ---- blocks ----

// One block as we lay it out. Header bytes: flag byte, size field, the two further bytes of 0x61,
// 0x6C, 0xA1 and 0xE1 (zero), and last the name length; 0x03 keeps its size in byte 0.
struct node
{
    std::uint8_t header_type = 0x45;
    std::string name;
    std::uint8_t flag = 1;
    bool has_post_header = false;
    std::string post_header;
    bool container = false;
    bytes data;                 // a leaf's payload
    std::vector<node> children; // a container's blocks, after the post-header string
};

node leaf(std::uint8_t header_type, const std::string& name, bytes data)
{
    node n;
    n.header_type = header_type;
    n.name = name;
    n.data = std::move(data);
    return n;
}

node container(std::uint8_t header_type, const std::string& name, std::vector<node> children)
{
    node n;
    n.header_type = header_type;
    n.name = name;
    n.container = true;
    n.children = std::move(children);
    return n;
}

// An ACTOR or PATH block: its post-header string names the actor's ATR file (or the path).
node named_container(std::uint8_t header_type, const std::string& name, const std::string& post_header,
                     std::vector<node> children)
{
    node n = container(header_type, name, std::move(children));
    n.flag = 0;
    n.has_post_header = true;
    n.post_header = post_header;
    return n;
}

std::uint64_t size_limit(std::uint8_t t)
{
    if (t == 0x81 || t == 0x82 || t == 0xA1)
        return 0xFFFF;
    if (t == 0xC2 || t == 0xE1)
        return 0xFFFFFFFF;
    return 0xFF;
}

// The header type a payload of `size` bytes needs, starting from the one asked for: wider types of
// the same family, the way the editor itself widens ACTOR and ACTOR_VARIABLES blocks.
std::uint8_t widened(std::uint8_t t, std::uint64_t size)
{
    while (size > size_limit(t))
    {
        if (t == 0x61 || t == 0x6C)
            t = 0xA1;
        else if (t == 0xA1)
            t = 0xE1;
        else if (t == 0x81 || t == 0x82)
            t = 0xC2;
        else
            t = 0x82;
    }
    return t;
}

void encode(const node& n, bytes& out)
{
    bytes payload;
    if (n.has_post_header)
    {
        put_u8(payload, static_cast<std::uint32_t>(n.post_header.size() % 256));
        put_c_string(payload, n.post_header);
    }
    if (n.container)
    {
        for (const node& child : n.children)
            encode(child, payload);
    }
    else
    {
        append(payload, n.data);
    }

    const std::uint64_t size = payload.size();
    const std::uint8_t t = n.header_type == 0x03 ? 0x03 : widened(n.header_type, size);
    const auto name_length = static_cast<std::uint32_t>(n.name.size() % 256);
    const auto size32 = static_cast<std::uint32_t>(size);
    put_u8(out, t);
    if (t == 0x03)
    {
        put_u8(out, size32);
        put_u8(out, 0);
    }
    else
    {
        put_u8(out, n.flag);
        if (t == 0x81 || t == 0x82 || t == 0xA1)
            put_u16(out, size32);
        else if (t == 0xC2 || t == 0xE1)
            put_u32(out, size32);
        else
            put_u8(out, size32);
        if (t == 0x61 || t == 0x6C || t == 0xE1)
            put_u16(out, 0);
        if (t == 0xA1)
        {
            // As the editor leaves an ACTOR_VARIABLES block it has widened: the old name length
            // stays in byte 4.
            put_u8(out, 0);
            put_u8(out, name_length);
        }
        put_u8(out, name_length);
    }
    put_c_string(out, n.name);
    append(out, payload);
}

bytes atr_file(const node& root)
{
    bytes out = {file_header_byte, 'a', 't', 'r'};
    encode(root, out);
    return out;
}

bytes ati_file(const std::vector<node>& blocks)
{
    bytes out = {file_header_byte, 'a', 't', 'i'};
    for (const node& b : blocks)
        encode(b, out);
    return out;
}

// ---- actor variables ----

node int_variable(const std::string& name, std::int32_t v)
{
    bytes b;
    put_i32(b, v);
    return leaf(0x44, name, b);
}

node float_variable(const std::string& name, float v)
{
    return leaf(0x47, name, floats({v}));
}

node byte_variable(const std::string& name, std::uint8_t v)
{
    return leaf(0x43, name, bytes{v});
}

node pair_variable(const std::string& name, std::uint32_t a, std::uint32_t b)
{
    bytes out;
    put_u32(out, a);
    put_u32(out, b);
    return leaf(0x4C, name, out);
}

node colour_variable(const std::string& name, float r, float g, float b)
{
    return leaf(0x4A, name, floats({r, g, b}));
}

node quad_variable(const std::string& name, float a, float b, float c, float d)
{
    return leaf(0x4D, name, floats({a, b, c, d}));
}

node text_variable(const std::string& name, const std::string& text)
{
    return leaf(0x4B, name, c_string(text));
}

node variables_block(std::vector<node> variables)
{
    return container(0x61, "ACTOR_VARIABLES", std::move(variables));
}

// ---- stored paths ----

// The game's form of a path below the game data directory: "Y:", backslashes, and letter case that
// differs from the disk's in a way that depends on `variant`.
std::string stored_path(const std::string& disk_path, std::size_t variant)
{
    std::string out = "Y:";
    std::size_t start = 0;
    std::size_t index = 0;
    while (start <= disk_path.size())
    {
        const std::size_t slash = std::min(disk_path.find('/', start), disk_path.size());
        std::string part = disk_path.substr(start, slash - start);
        switch ((index + variant) % 3)
        {
        case 0:
            for (char& c : part)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            break;
        case 1:
            for (std::size_t i = 0; i < part.size(); ++i)
            {
                char& c = part[i];
                if (i == 0 && c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                else if (i > 0 && c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            }
            break;
        default:
            break;  // as on disk
        }
        out += "\\" + part;
        start = slash + 1;
        ++index;
    }
    return out;
}

// The disk path with its extension replaced, for texture names stored as their ".tga" or ".bmp"
// sources.
std::string with_extension(const std::string& path, const std::string& extension)
{
    const std::size_t dot = path.rfind('.');
    return path.substr(0, dot) + extension;
}

// ---- textures ----

struct texture_spec
{
    std::string disk_path;   // ".dds", as the editor looks it up
    std::string stored_ext;  // the extension the meshes name
    std::array<std::uint8_t, 3> base;
    int pattern;             // 0 noise, 1 stripes, 2 bricks, 3 checker
};

// A 32-bit uncompressed DDS image: the 128-byte header (magic, DDSURFACEDESC2 with an RGB pixel
// format carrying alpha), then the pixels as B, G, R, A bytes, rows top to bottom.
bytes dds_image(const texture_spec& spec, std::uint32_t size, std::uint32_t seed)
{
    constexpr std::uint32_t ddsd_caps = 0x1, ddsd_height = 0x2, ddsd_width = 0x4, ddsd_pitch = 0x8,
                            ddsd_pixelformat = 0x1000;
    constexpr std::uint32_t ddpf_alphapixels = 0x1, ddpf_rgb = 0x40;
    constexpr std::uint32_t ddscaps_texture = 0x1000;

    bytes out;
    put_text(out, "DDS ");
    put_u32(out, 124);
    put_u32(out, ddsd_caps | ddsd_height | ddsd_width | ddsd_pitch | ddsd_pixelformat);
    put_u32(out, size);      // height
    put_u32(out, size);      // width
    put_u32(out, size * 4);  // pitch
    put_u32(out, 0);         // depth
    put_u32(out, 0);         // mipmap count
    for (int i = 0; i < 11; ++i)
        put_u32(out, 0);
    put_u32(out, 32);  // pixel format size
    put_u32(out, ddpf_rgb | ddpf_alphapixels);
    put_u32(out, 0);   // no FourCC
    put_u32(out, 32);  // bits per pixel
    put_u32(out, 0x00FF0000);
    put_u32(out, 0x0000FF00);
    put_u32(out, 0x000000FF);
    put_u32(out, 0xFF000000);
    put_u32(out, ddscaps_texture);
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);  // reserved

    random_source random(seed);
    for (std::uint32_t y = 0; y < size; ++y)
    {
        for (std::uint32_t x = 0; x < size; ++x)
        {
            float shade = 1.0f;
            switch (spec.pattern)
            {
            case 1:
                shade = 0.75f + 0.25f * std::sin(static_cast<float>(x) * 1.3f);
                break;
            case 2:
                shade = ((y % 4 == 0) || ((x + (y / 4 % 2) * 4) % 8 == 0)) ? 0.55f : 1.0f;
                break;
            case 3:
                shade = ((x / 4 + y / 4) % 2 == 0) ? 1.0f : 0.7f;
                break;
            default:
                break;
            }
            shade *= random.range(0.85f, 1.0f);
            for (int c = 2; c >= 0; --c)  // B, G, R
                put_u8(out, static_cast<std::uint32_t>(std::min(255.0f, spec.base[static_cast<std::size_t>(c)] * shade)));
            put_u8(out, 255);
        }
    }
    return out;
}

// ---- meshes ----

struct vertex
{
    std::array<float, 3> p;
    std::array<float, 3> n;
    std::array<float, 2> uv;
};

using index_list = std::vector<std::uint16_t>;

// One sub-mesh. Every index list is drawn as a triangle strip.
struct part
{
    std::string name;
    std::int32_t format = 0;     // 0 plain (36 bytes), 3 extended (44); ignored when skinned
    std::int32_t texture = -1;   // main texture, through INFO -> RNST -> TXST
    std::vector<vertex> vertices;
    index_list list;             // INDX
    std::vector<index_list> strips;  // one SUBC chunk each
};

struct mesh_model
{
    std::vector<std::string> textures;        // stored texture paths; RNST k -> TXST k -> texture k
    std::vector<std::int32_t> strip_textures;  // MTRL j: the texture of strip j of every sub-mesh, -1 none
    std::vector<part> parts;
    bool skinned = false;
};

std::array<float, 3> normalised(std::array<float, 3> v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length <= 0.0f)
        return {0.0f, 1.0f, 0.0f};
    return {v[0] / length, v[1] / length, v[2] / length};
}

std::uint16_t add_vertex(part& p, std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv)
{
    p.vertices.push_back({position, normalised(normal), uv});
    return static_cast<std::uint16_t>(p.vertices.size() - 1);
}

// Joins strips into one through degenerate triangles, keeping every piece's winding.
void join_strip(index_list& into, const index_list& piece)
{
    if (piece.empty())
        return;
    if (!into.empty())
    {
        if (into.size() % 2 == 1)
            into.push_back(into.back());
        into.push_back(into.back());
        into.push_back(piece.front());
    }
    into.insert(into.end(), piece.begin(), piece.end());
}

// A box standing on y = base, one four-vertex strip per face.
std::vector<index_list> add_box(part& p, std::array<float, 3> centre, std::array<float, 3> half, float base)
{
    const float x0 = centre[0] - half[0], x1 = centre[0] + half[0];
    const float y0 = base, y1 = base + 2.0f * half[1];
    const float z0 = centre[2] - half[2], z1 = centre[2] + half[2];
    struct face
    {
        std::array<float, 3> n;
        std::array<std::array<float, 3>, 4> c;  // strip order
    };
    const face faces[6] = {
        {{0, 0, 1}, {{{x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}}}},
        {{0, 0, -1}, {{{x1, y0, z0}, {x0, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}},
        {{1, 0, 0}, {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z1}, {x1, y1, z0}}}},
        {{-1, 0, 0}, {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z0}, {x0, y1, z1}}}},
        {{0, 1, 0}, {{{x0, y1, z1}, {x1, y1, z1}, {x0, y1, z0}, {x1, y1, z0}}}},
        {{0, -1, 0}, {{{x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, {x1, y0, z1}}}},
    };
    const std::array<float, 2> uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::vector<index_list> strips;
    for (const face& f : faces)
    {
        index_list s;
        for (int i = 0; i < 4; ++i)
            s.push_back(add_vertex(p, f.c[static_cast<std::size_t>(i)], f.n, uvs[i]));
        strips.push_back(s);
    }
    return strips;
}

// Side, top cap and bottom cap of a cylinder (a cone when the top radius is 0) standing on y = base.
std::vector<index_list> add_cylinder(part& p, float radius_bottom, float radius_top, float base, float height,
                                     int segments)
{
    index_list side, top, bottom;
    const float slope = (radius_bottom - radius_top) / height;
    for (int i = 0; i <= segments; ++i)
    {
        const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
        const float c = std::cos(a), s = std::sin(a);
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        side.push_back(add_vertex(p, {radius_bottom * c, base, radius_bottom * s}, {c, slope, s}, {u, 0}));
        side.push_back(add_vertex(p, {radius_top * c, base + height, radius_top * s}, {c, slope, s}, {u, 1}));
    }
    // Caps as zig-zag strips over the rim, which covers a convex polygon.
    auto cap = [&](float y, float r, float ny, index_list& out) {
        if (r <= 0.0f)
            return;
        std::vector<std::uint16_t> rim;
        for (int i = 0; i < segments; ++i)
        {
            const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
            rim.push_back(add_vertex(p, {r * std::cos(a), y, r * std::sin(a)}, {0, ny, 0},
                                     {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
        }
        int lo = 0, hi = segments - 1;
        out.push_back(rim[static_cast<std::size_t>(lo++)]);
        while (lo <= hi)
        {
            out.push_back(rim[static_cast<std::size_t>(hi--)]);
            if (lo <= hi)
                out.push_back(rim[static_cast<std::size_t>(lo++)]);
        }
    };
    cap(base + height, radius_top, 1.0f, top);
    cap(base, radius_bottom, -1.0f, bottom);
    std::vector<index_list> strips = {side};
    if (!top.empty())
        strips.push_back(top);
    if (!bottom.empty())
        strips.push_back(bottom);
    return strips;
}

// A lumpy sphere as one strip, rows joined; exactly rows x columns vertices.
index_list add_sphere(part& p, std::array<float, 3> centre, float radius, std::size_t rows, std::size_t columns,
                      float roughness, std::uint32_t seed, std::size_t vertex_limit)
{
    random_source random(seed);
    const std::size_t first = p.vertices.size();
    for (std::size_t r = 0; r < rows && p.vertices.size() - first < vertex_limit; ++r)
    {
        const float lat = pi * static_cast<float>(r) / static_cast<float>(rows - 1);
        for (std::size_t c = 0; c < columns && p.vertices.size() - first < vertex_limit; ++c)
        {
            const float lon = 2.0f * pi * static_cast<float>(c) / static_cast<float>(columns - 1);
            const std::array<float, 3> n = {std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon)};
            // The seam column repeats the first one's lump so the surface closes.
            const float bump = c + 1 == columns ? 1.0f : 1.0f + random.range(-roughness, roughness);
            add_vertex(p, {centre[0] + n[0] * radius * bump, centre[1] + n[1] * radius * bump, centre[2] + n[2] * radius * bump},
                       n, {static_cast<float>(c) / static_cast<float>(columns - 1), static_cast<float>(r) / static_cast<float>(rows - 1)});
        }
    }
    const std::size_t count = p.vertices.size() - first;
    index_list joined;
    for (std::size_t r = 0; r + 1 < rows; ++r)
    {
        index_list row;
        for (std::size_t c = 0; c < columns; ++c)
        {
            const std::size_t a = r * columns + c, b = (r + 1) * columns + c;
            if (b >= count)
                break;
            row.push_back(static_cast<std::uint16_t>(first + a));
            row.push_back(static_cast<std::uint16_t>(first + b));
        }
        if (row.size() >= 3)
            join_strip(joined, row);
    }
    return joined;
}

using height_field = std::function<float(float, float)>;

// A square ground of `cells` x `cells` quads over [-extent, extent], as one strip.
index_list add_ground(part& p, float extent, std::size_t cells, float uv_repeat, const height_field& height)
{
    const std::size_t side = cells + 1;
    const float step = 2.0f * extent / static_cast<float>(cells);
    const std::size_t first = p.vertices.size();
    for (std::size_t z = 0; z < side; ++z)
    {
        for (std::size_t x = 0; x < side; ++x)
        {
            const float px = -extent + step * static_cast<float>(x);
            const float pz = -extent + step * static_cast<float>(z);
            const float e = 0.5f;
            const std::array<float, 3> n = {height(px - e, pz) - height(px + e, pz), 2.0f * e,
                                            height(px, pz - e) - height(px, pz + e)};
            add_vertex(p, {px, height(px, pz), pz}, n,
                       {uv_repeat * static_cast<float>(x) / static_cast<float>(cells),
                        uv_repeat * static_cast<float>(z) / static_cast<float>(cells)});
        }
    }
    index_list joined;
    for (std::size_t z = 0; z < cells; ++z)
    {
        index_list row;
        for (std::size_t x = 0; x < side; ++x)
        {
            row.push_back(static_cast<std::uint16_t>(first + (z + 1) * side + x));
            row.push_back(static_cast<std::uint16_t>(first + z * side + x));
        }
        join_strip(joined, row);
    }
    return joined;
}

// The record layouts, with the fields the editor follows; other bytes hold values of our own.
bytes info_record(std::int32_t rnst_index, std::int32_t vertex_format, std::size_t vertex_count)
{
    bytes out;
    put_i32(out, rnst_index);
    put_u32(out, static_cast<std::uint32_t>(vertex_count));
    put_i32(out, vertex_format);
    while (out.size() < 40)
        put_u8(out, 0);
    return out;
}

bytes mtrl_record(std::int32_t rnst_index)
{
    bytes out = floats({1.0f, 1.0f, 1.0f, 1.0f});  // a colour
    put_i32(out, rnst_index);
    return out;
}

bytes rnst_record(std::int32_t txst_index)
{
    bytes out;
    put_u32(out, 1);
    put_i32(out, txst_index);
    while (out.size() < 24)
        put_u8(out, 0);
    return out;
}

bytes txst_record(std::int32_t texture_index)
{
    bytes out;
    put_u32(out, 0);
    put_i32(out, texture_index);
    while (out.size() < 80)
        put_u8(out, 0);
    return out;
}

void put_vertex(bytes& out, const vertex& v, std::int32_t format, bool skinned, std::uint32_t bone)
{
    for (float f : v.p)
        put_f32(out, f);
    for (float f : v.n)
        put_f32(out, f);
    if (skinned)
    {
        put_f32(out, v.uv[0]);
        put_f32(out, v.uv[1]);
        put_u32(out, bone);                 // bone indices
        append(out, floats({1.0f, 0.0f, 0.0f}));  // weights
        put_u16(out, 0);
        return;
    }
    put_u32(out, 0xFFFFFFFF);  // vertex colour
    put_f32(out, v.uv[0]);
    put_f32(out, v.uv[1]);
    if (format == 3)
    {
        put_f32(out, v.uv[0]);  // a second set of coordinates
        put_f32(out, v.uv[1]);
    }
}

// A strip chunk: a restart marker with its four bytes, the entries, and the two closing entries
// that the reader drops.
bytes subc_data(const index_list& strip)
{
    bytes out = {0xFF, 0xFF, 0xFF, 0xFF};
    put_u32(out, static_cast<std::uint32_t>(strip.size()));
    for (std::uint16_t i : strip)
        put_u16(out, i);
    const std::uint16_t last = strip.empty() ? 0 : strip.back();
    put_u16(out, last);
    put_u16(out, last);
    return out;
}

bytes mesh_file(const mesh_model& model)
{
    std::vector<std::pair<std::string, bytes>> chunks;  // tag as stored, data
    auto chunk = [&](const std::string& tag, bytes data) { chunks.emplace_back(tag, std::move(data)); };

    bytes version;
    put_u32(version, 3);
    chunk("SREV", version);
    chunk(std::string("\0RDH", 4), bytes{'Z', 'V', 0, 1});  // a three-letter tag behind a zero byte
    for (const std::string& t : model.textures)
    {
        bytes path;
        put_text(path, t);  // the whole data is the path, without a NUL
        chunk("RTXT", path);
    }
    for (std::size_t k = 0; k < model.textures.size(); ++k)
    {
        chunk("TSXT", txst_record(static_cast<std::int32_t>(k)));
        chunk("TSNR", rnst_record(static_cast<std::int32_t>(k)));
    }
    for (std::int32_t t : model.strip_textures)
        chunk("LRTM", mtrl_record(t));

    bytes names;
    put_u32(names, static_cast<std::uint32_t>(model.parts.size()));
    for (const part& p : model.parts)
    {
        put_u32(names, static_cast<std::uint32_t>(p.name.size()));
        put_text(names, p.name);
    }
    chunk("SMNM", names);
    if (model.skinned)
        chunk("LEKS", floats({0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}));  // two bones

    std::array<float, 6> box = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (const part& p : model.parts)
    {
        chunk("OFNI", info_record(p.texture, p.format, p.vertices.size()));
        bytes vertices;
        if (model.skinned)
            put_u32(vertices, static_cast<std::uint32_t>(p.vertices.size()));
        for (const vertex& v : p.vertices)
        {
            put_vertex(vertices, v, p.format, model.skinned, v.p[1] > 1.0f ? 1u : 0u);
            for (std::size_t a = 0; a < 3; ++a)
            {
                box[a] = std::min(box[a], v.p[a]);
                box[a + 3] = std::max(box[a + 3], v.p[a]);
            }
        }
        chunk("STRV", vertices);
        if (!p.list.empty())
        {
            bytes indices;
            for (std::uint16_t i : p.list)
                put_u16(indices, i);
            chunk("XDNI", indices);
        }
        for (const index_list& s : p.strips)
            chunk("CBUS", subc_data(s));
    }
    bytes bounds;
    for (float f : box)
        put_f32(bounds, f);
    chunk("XOBB", bounds);

    bytes out;
    put_u32(out, static_cast<std::uint32_t>(chunks.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(4 + 24 * chunks.size());
    for (const auto& c : chunks)
    {
        put_text(out, c.first);
        put_u32(out, 0);
        put_u32(out, 0);
        put_u32(out, 0);
        put_u32(out, offset);
        put_u32(out, static_cast<std::uint32_t>(c.second.size()));
        offset += static_cast<std::uint32_t>(c.second.size());
    }
    for (const auto& c : chunks)
        append(out, c.second);
    return out;
}

// ---- the writer ----

class set_writer
{
public:
    set_writer(fs::path root, sample_data_summary& summary) : m_root(std::move(root)), m_summary(summary) {}

    bool file(const std::string& relative, const bytes& content)
    {
        const fs::path target = m_root / relative;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        std::FILE* f = error ? nullptr : std::fopen(target.string().c_str(), "wb");
        const bool ok = f != nullptr && std::fwrite(content.data(), 1, content.size(), f) == content.size();
        if (f != nullptr && std::fclose(f) != 0)
            return fail(target);
        if (!ok)
            return fail(target);
        ++m_summary.files;
        m_summary.bytes += content.size();
        return true;
    }

    bool texture(const texture_spec& spec, std::uint32_t seed)
    {
        ++m_summary.texture_files;
        return file(spec.disk_path, dds_image(spec, 16, seed));
    }

    bool mesh(const std::string& relative, const mesh_model& model)
    {
        ++m_summary.mesh_files;
        return file(relative, mesh_file(model));
    }

private:
    static bool fail(const fs::path& target)
    {
        log_message("Failed to write sample file %s\n", target.string().c_str());
        return false;
    }

    fs::path m_root;
    sample_data_summary& m_summary;
};

bool prepare_output(const fs::path& dir)
{
    std::error_code error;
    if (!fs::exists(dir, error))
    {
        fs::create_directories(dir, error);
        if (error)
        {
            log_message("Failed to create sample data directory %s: %s\n", dir.string().c_str(),
                        error.message().c_str());
            return false;
        }
        return true;
    }
    if (!fs::is_directory(dir, error))
    {
        log_message("Cannot write sample data to %s: it is not a directory\n", dir.string().c_str());
        return false;
    }
    if (fs::is_empty(dir, error))
        return true;
    // Only a directory we wrote ourselves is emptied; anything else might be someone's work.
    if (!fs::exists(dir / sample_data_marker, error))
    {
        log_message("Refusing to write sample data into %s: it is not empty and holds no earlier sample data\n",
                    dir.string().c_str());
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
    {
        fs::remove_all(entry.path(), error);
        if (error)
            break;
    }
    if (error)
    {
        log_message("Failed to empty sample data directory %s: %s\n", dir.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// ---- content ----

struct transform
{
    std::array<float, 3> position;
    std::array<float, 3> rotation;  // degrees
    std::array<float, 3> scale;
};

// What an ATI file's ACTOR block holds beyond the actor it places.
struct placement
{
    std::string atr_stored;  // the actor's ATR path in the game's form
    std::uint32_t id;
    std::string name;
    transform t;
    std::vector<node> locals;  // local variables
    bool has_variables = false;
    int path_id = -1;          // a PATHID child when 0 or more
    int layout = 0;            // which child order and header types to use
};

node id_block(std::uint32_t id, bool wide)
{
    bytes b;
    if (wide || id > 255)
        put_u16(b, id);
    else
        put_u8(b, id);
    return leaf(id >= 384 ? 0x46 : 0x45, "ID", b);
}

node actor_block(const placement& p)
{
    std::vector<node> c;
    node id = id_block(p.id, p.layout == 3);
    node name = leaf(0x4B, "NAME", c_string(p.name));
    node pos = leaf(0x4A, "POS", floats({p.t.position[0], p.t.position[1], p.t.position[2]}));
    node rot = leaf(0x4A, "ROT", floats({p.t.rotation[0], p.t.rotation[1], p.t.rotation[2]}));
    node scale = leaf(0x4A, "SCALE", floats({p.t.scale[0], p.t.scale[1], p.t.scale[2]}));
    if (p.layout == 1)
    {
        // Any child order is allowed; the editor must not depend on the usual one.
        c = {name, scale, id, rot, pos};
    }
    else
    {
        c = {id, name, pos, rot, scale};
    }
    if (p.has_variables)
        c.push_back(variables_block(p.locals));
    if (p.path_id >= 0)
        c.push_back(leaf(0x43, "PATHID", bytes{static_cast<std::uint8_t>(p.path_id)}));
    if (p.layout == 2)
        c.push_back(leaf(0x4D, "LINK_LISTS", bytes{0, 0, 0, 0}));  // not interpreted by the editor
    const std::uint8_t header_type = p.layout == 4 ? 0xC2 : (p.layout == 5 ? 0x81 : 0x82);
    return named_container(header_type, "ACTOR", p.atr_stored, std::move(c));
}

struct actor_spec
{
    std::string disk_path;
    std::string code;
    int mesh = -1;           // index into the mesh list; -1 none
    int variables = 0;       // which set of global variables
    std::string nested_ati;  // disk path of an ATI file of its own, or empty
    float radius = 1.0f;     // rough size, for spreading placements
};

struct mesh_spec
{
    std::string disk_path;
    mesh_model model;
};

std::vector<node> global_variables(int set, std::size_t index)
{
    const auto i = static_cast<std::int32_t>(index);
    std::vector<node> v = {
        byte_variable("TYPE", static_cast<std::uint8_t>(index % 7)),
        int_variable("HEALTH", 50 + 10 * (i % 9)),
        pair_variable("COUNTERS", static_cast<std::uint32_t>(index), 3),
        colour_variable("LIGHTCOLOR", 1.0f, 0.9f, 0.7f),
        quad_variable("DEFTRANSBLEND", 0.0f, 0.25f, 0.5f, 1.0f),
        text_variable("GAGROUPNAME", "Group_" + std::string(1, static_cast<char>('A' + index % 5))),
    };
    switch (set)
    {
    case 1:  // creatures
        v.push_back(int_variable("MAXHEALTH", 200));
        v.push_back(float_variable("SIGHTRADIUS", 24.0f));
        v.push_back(float_variable("TURNINGSPEED", 90.0f));
        break;
    case 2:  // pickups spin
        v.push_back(float_variable("SPINY", 45.0f));
        v.push_back(float_variable("BOBHEIGHT", 0.25f));  // a name the block table does not know
        break;
    case 3:  // lights
        v.push_back(float_variable("LIGHTINTENSITY", 2.5f));
        break;
    default:
        v.push_back(float_variable("FRICTION", 0.6f));
        break;
    }
    node hide;
    hide.header_type = 0x03;  // the oldest header form: size in byte 0
    hide.name = "HIDE";
    hide.data = {0};
    v.push_back(hide);
    return v;
}

node definition_root(const std::string& stored_self, const std::string& code, const std::vector<node>& extra,
                     std::vector<node> variables, std::uint8_t header_type)
{
    bytes version;
    put_u32(version, 7);
    std::vector<node> c = {leaf(0x44, "VERSION", version), leaf(0x4B, "ACTOR_CODE", c_string(code))};
    c.insert(c.end(), extra.begin(), extra.end());
    c.push_back(variables_block(std::move(variables)));
    c.push_back(leaf(0x45, "ACTOR_PROPERTIES", bytes{1, 0, 0, 0, 2, 0}));
    return named_container(header_type, "ACTOR", stored_self, std::move(c));
}

std::vector<node> mesh_children(const std::string& mesh_stored, std::array<float, 3> axis, float radius)
{
    return {leaf(0x4C, "ACTOR_MESH", counted_path(mesh_stored)),
            leaf(0x4A, "ACTOR_MESH_AXIS", floats({axis[0], axis[1], axis[2]})),
            leaf(0x4D, "ACTOR_MESH_BOUNDS", floats({-radius, 0.0f, -radius, radius, 2.0f * radius, radius}))};
}

float valley_height(float x, float z)
{
    return 2.5f * std::sin(x * 0.09f) * std::cos(z * 0.11f) + 0.8f * std::sin((x + z) * 0.23f);
}

float dune_height(float x, float z)
{
    return 1.5f * std::sin(x * 0.15f + 1.0f) + 0.7f * std::cos(z * 0.2f);
}

float flat_height(float, float)
{
    return 0.0f;
}

mesh_model ground_model(const std::string& texture, float extent, std::size_t cells, std::int32_t format,
                        const height_field& height)
{
    mesh_model m;
    m.textures = {texture};
    part p;
    p.name = "ground";
    p.format = format;
    p.texture = 0;
    p.list = add_ground(p, extent, cells, extent / 4.0f, height);
    m.parts.push_back(std::move(p));
    return m;
}

struct texture_set
{
    std::vector<texture_spec> specs;
    std::string stored(std::size_t i, std::size_t variant) const
    {
        return stored_path(with_extension(specs[i].disk_path, specs[i].stored_ext), variant);
    }
};

texture_set default_textures()
{
    return {{
        {"data/Textures/Nature/Grass.dds", ".tga", {{70, 140, 50}}, 0},
        {"data/Textures/Nature/Sand.dds", ".tga", {{210, 185, 130}}, 0},
        {"data/Textures/Ruins/Stone.dds", ".tga", {{150, 150, 145}}, 2},
        {"data/Textures/Props/Wood.dds", ".TGA", {{140, 95, 50}}, 1},
        {"data/Textures/Props/Metal.dds", ".tga", {{170, 175, 185}}, 3},
        {"data/Textures/Nature/Bark.dds", ".tga", {{95, 65, 40}}, 1},
        {"data/Textures/Nature/Leaves.dds", ".tga", {{40, 110, 45}}, 0},
        {"data/Textures/Creatures/Skin.dds", ".BMP", {{180, 120, 100}}, 0},
        {"data/Textures/Pickups/Crystal.dds", ".bmp", {{90, 200, 230}}, 3},
    }};
}

enum texture_id
{
    tex_grass,
    tex_sand,
    tex_stone,
    tex_wood,
    tex_metal,
    tex_bark,
    tex_leaves,
    tex_skin,
    tex_crystal,
};

std::vector<mesh_spec> default_meshes(const texture_set& tx)
{
    std::vector<mesh_spec> meshes;

    {  // crate: plain vertices, one strip list of joined faces
        mesh_model m;
        m.textures = {tx.stored(tex_wood, 0)};
        part p;
        p.name = "crate";
        p.texture = 0;
        for (const index_list& s : add_box(p, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0.0f))
            join_strip(p.list, s);
        m.parts.push_back(std::move(p));
        meshes.push_back({"data/Meshes/Props/Crate.msh", std::move(m)});
    }
    {  // barrel: extended vertices, strips textured through MTRL
        mesh_model m;
        m.textures = {tx.stored(tex_wood, 1), tx.stored(tex_metal, 1)};
        m.strip_textures = {0, 1, 1};
        part p;
        p.name = "barrel";
        p.format = 3;
        p.texture = 0;
        p.strips = add_cylinder(p, 0.4f, 0.36f, 0.0f, 1.1f, 16);
        m.parts.push_back(std::move(p));
        meshes.push_back({"data/Meshes/Props/Barrel.MSH", std::move(m)});
    }
    {  // rock
        mesh_model m;
        m.textures = {tx.stored(tex_stone, 2)};
        part p;
        p.name = "rock";
        p.texture = 0;
        p.list = add_sphere(p, {0, 0.35f, 0}, 0.6f, 8, 13, 0.25f, 11, 65535);
        m.parts.push_back(std::move(p));
        meshes.push_back({"data/Meshes/Nature/Rock.msh", std::move(m)});
    }
    {  // pine tree: a plain trunk and an extended canopy, two INFO records
        mesh_model m;
        m.textures = {tx.stored(tex_bark, 0), tx.stored(tex_leaves, 0)};
        m.strip_textures = {-1, 1};  // strip 0 falls back to each sub-mesh's own texture
        part trunk;
        trunk.name = "trunk";
        trunk.texture = 0;
        for (const index_list& s : add_cylinder(trunk, 0.18f, 0.12f, 0.0f, 1.6f, 8))
            join_strip(trunk.list, s);
        part canopy;
        canopy.name = "canopy";
        canopy.format = 3;
        canopy.texture = 1;
        canopy.strips.push_back(add_cylinder(canopy, 1.1f, 0.0f, 1.2f, 1.8f, 12).front());
        canopy.strips.push_back(add_cylinder(canopy, 0.8f, 0.0f, 2.3f, 1.6f, 12).front());
        m.parts.push_back(std::move(trunk));
        m.parts.push_back(std::move(canopy));
        meshes.push_back({"data/Meshes/Nature/PineTree.msh", std::move(m)});
    }
    {  // pillar on a base
        mesh_model m;
        m.textures = {tx.stored(tex_stone, 1)};
        part p;
        p.name = "pillar";
        p.format = 3;
        p.texture = 0;
        for (const index_list& s : add_box(p, {0, 0, 0}, {0.6f, 0.15f, 0.6f}, 0.0f))
            join_strip(p.list, s);
        for (const index_list& s : add_cylinder(p, 0.4f, 0.35f, 0.3f, 2.7f, 10))
            join_strip(p.list, s);
        m.parts.push_back(std::move(p));
        meshes.push_back({"data/Meshes/Ruins/Pillar.msh", std::move(m)});
    }
    {  // skinned creature: body on legs, and a head drawn from strips
        mesh_model m;
        m.skinned = true;
        m.textures = {tx.stored(tex_skin, 1)};
        m.strip_textures = {0};
        part body;
        body.name = "body";
        body.texture = 0;
        for (const index_list& s : add_box(body, {0, 0, 0}, {0.35f, 0.3f, 0.6f}, 0.9f))
            join_strip(body.list, s);
        for (float x : {-0.25f, 0.25f})
            for (float z : {-0.4f, 0.4f})
                for (const index_list& s : add_box(body, {x, 0, z}, {0.08f, 0.45f, 0.08f}, 0.0f))
                    join_strip(body.list, s);
        part head;
        head.name = "head";
        head.texture = 0;
        head.strips.push_back(add_sphere(head, {0, 1.75f, 0.7f}, 0.3f, 6, 9, 0.05f, 5, 65535));
        m.parts.push_back(std::move(body));
        m.parts.push_back(std::move(head));
        meshes.push_back({"data/Meshes/Creatures/Strider.ATF", std::move(m)});
    }
    {  // gem
        mesh_model m;
        m.textures = {tx.stored(tex_crystal, 0)};
        part p;
        p.name = "gem";
        p.texture = 0;
        p.list = add_sphere(p, {0, 0.6f, 0}, 0.3f, 3, 5, 0.0f, 1, 65535);
        m.parts.push_back(std::move(p));
        meshes.push_back({"data/Meshes/Pickups/Gem.msh", std::move(m)});
    }
    {  // sword: blade, guard and grip
        mesh_model m;
        m.textures = {tx.stored(tex_metal, 2), tx.stored(tex_wood, 2)};
        m.strip_textures = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
        part p;
        p.name = "sword";
        p.texture = 0;
        for (const index_list& s : add_box(p, {0, 0, 0}, {0.05f, 0.5f, 0.015f}, 0.35f))
            p.strips.push_back(s);
        for (const index_list& s : add_box(p, {0, 0, 0}, {0.03f, 0.15f, 0.03f}, 0.0f))
            p.strips.push_back(s);
        for (const index_list& s : add_box(p, {0, 0, 0}, {0.2f, 0.025f, 0.04f}, 0.3f))
            join_strip(p.list, s);
        m.parts.push_back(std::move(p));
        meshes.push_back({"data/Meshes/Props/Sword.msh", std::move(m)});
    }
    meshes.push_back({"data/Meshes/Levels/Valley_Ground.msh",
                      ground_model(tx.stored(tex_grass, 0), 48.0f, 32, 3, valley_height)});
    meshes.push_back({"data/Meshes/Levels/Dunes_Ground.MSH",
                      ground_model(tx.stored(tex_sand, 1), 30.0f, 24, 0, dune_height)});
    meshes.push_back({"data/Meshes/Levels/BootUp_Floor.msh",
                      ground_model(tx.stored(tex_stone, 0), 8.0f, 4, 0, flat_height)});
    return meshes;
}

enum mesh_id
{
    mesh_crate,
    mesh_barrel,
    mesh_rock,
    mesh_tree,
    mesh_pillar,
    mesh_strider,
    mesh_gem,
    mesh_sword,
    mesh_valley,
    mesh_dunes,
    mesh_bootup,
};

std::string numbered(const std::string& stem, std::size_t n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02zu", n);
    return stem + buffer;
}

std::vector<actor_spec> default_actors()
{
    std::vector<actor_spec> a;
    const char* extensions[] = {".atr", ".ATR", ".Atr"};
    auto add = [&](const std::string& folder, const std::string& name, const std::string& code, int mesh, int vars,
                   float radius) {
        a.push_back({"data/actors/" + folder + "/" + name + extensions[a.size() % 3], code, mesh, vars, "", radius});
    };
    // Seventy-two with the code "Actor", so the import browser needs two pages for them.
    for (std::size_t i = 1; i <= 12; ++i)
        add("Props", numbered("Crate", i), "Actor", mesh_crate, 0, 0.7f);
    for (std::size_t i = 1; i <= 10; ++i)
        add("Props", numbered("Barrel", i), "Actor", mesh_barrel, 0, 0.5f);
    for (std::size_t i = 1; i <= 14; ++i)
        add("NATURE", numbered("Rock", i), "Actor", mesh_rock, 0, 0.7f);
    for (std::size_t i = 1; i <= 12; ++i)
        add("NATURE", numbered("PineTree", i), "Actor", mesh_tree, 0, 1.2f);
    for (std::size_t i = 1; i <= 10; ++i)
        add("ruins", numbered("Pillar", i), "Actor", mesh_pillar, 0, 0.7f);
    for (std::size_t i = 1; i <= 11; ++i)
        add("ruins", numbered("Block", i), "Actor", mesh_crate, 0, 0.9f);
    add("Misc", "Marker01", "Actor", -1, 0, 0.5f);
    add("Misc", "SoundEmitter01", "Actor", -1, 0, 0.5f);
    add("Props", "RockCircle", "Actor", -1, 0, 2.5f);
    a.back().nested_ati = "data/actors/Props/RockCircle.ati";
    // The other codes, each a category of its own.
    add("Creatures", "Strider01", "Creature", mesh_strider, 1, 1.0f);
    add("Creatures", "Strider02", "Creature", mesh_strider, 1, 1.0f);
    add("Pickups", "HealthGem", "Pickup", mesh_gem, 2, 0.4f);
    add("Pickups", "PowerGem", "Pickup", mesh_gem, 2, 0.4f);
    add("weapons", "Sword", "Weapon", mesh_sword, 0, 0.6f);
    add("Lights", "OmniLight", "Light", -1, 3, 0.5f);
    add("Lights", "SpotLight", "Light", -1, 3, 0.5f);
    add("Triggers", "TriggerBox", "Trigger", -1, 0, 1.0f);
    return a;
}

bool write_definition(set_writer& out, const actor_spec& a, std::size_t index, const std::vector<mesh_spec>& meshes,
                      sample_data_summary& summary)
{
    std::vector<node> extra;
    if (a.mesh >= 0)
    {
        const std::string mesh_stored = stored_path(meshes[static_cast<std::size_t>(a.mesh)].disk_path, index);
        const float axis_y = 0.5f + 0.05f * static_cast<float>(index % 7);
        extra = mesh_children(mesh_stored, {0.0f, axis_y, 0.0f}, a.radius);
    }
    if (!a.nested_ati.empty())
        extra.push_back(leaf(0x4C, "ACTORINSTANCES", counted_path(stored_path(a.nested_ati, index))));
    const node root = definition_root(stored_path(a.disk_path, index), a.code, extra,
                                      global_variables(a.variables, index), 0x82);
    summary.actors.push_back({a.disk_path, a.code, a.mesh >= 0, true});
    return out.file(a.disk_path, atr_file(root));
}

node level_root(const std::string& disk_path, const std::string& mesh_disk, const std::string& ati_disk,
                const std::string& title, std::size_t variant)
{
    std::vector<node> extra;
    if (!mesh_disk.empty())
        extra = mesh_children(stored_path(mesh_disk, variant), {0.0f, 0.0f, 0.0f}, 48.0f);
    extra.push_back(leaf(0x4C, "ACTORINSTANCES", counted_path(stored_path(ati_disk, variant))));
    extra.push_back(leaf(0x4C, "PRECACHEFILE", counted_path(stored_path(with_extension(disk_path, ".pcf"), variant))));
    bytes links;
    put_u32(links, 0);
    node link_table = leaf(0xE1, "LINKS", links);
    std::vector<node> variables = {colour_variable("LIGHTCOLOR", 0.55f, 0.6f, 0.7f), text_variable("GAGROUPNAME", title),
                                   link_table};
    return definition_root(stored_path(disk_path, variant), "Level", extra, std::move(variables), 0xC2);
}

std::string instance_name(const actor_spec& a, std::size_t n)
{
    std::string stem = fs::path(a.disk_path).stem().string();
    return stem + "_" + std::to_string(n);
}

std::vector<node> local_variables(std::size_t i, bool& out_has)
{
    out_has = true;
    switch (i % 6)
    {
    case 0:
        return {int_variable("HEALTH", 80 + static_cast<std::int32_t>(i))};
    case 1:
        return {byte_variable("TYPE", static_cast<std::uint8_t>(i % 4)), colour_variable("LIGHTCOLOR", 0.9f, 0.4f, 0.2f)};
    case 2:
        return {};  // an empty list, as the editor makes for new instances
    case 3:
        return {text_variable("GAGROUPNAME", "Patrol_" + std::to_string(i)), pair_variable("COUNTERS", 2, static_cast<std::uint32_t>(i)),
                quad_variable("DEFTRANSBLEND", 1.0f, 0.5f, 0.25f, 0.0f)};
    case 4:
        out_has = false;
        return {};
    default:
    {
        // Enough variables that the block outgrows the 8-bit size field.
        std::vector<node> v;
        for (int k = 0; k < 12; ++k)
            v.push_back(quad_variable("DEFTRANSBLEND", static_cast<float>(k), 0.0f, 0.0f, 1.0f));
        v.push_back(text_variable("GAGROUPNAME", "Convoy"));
        return v;
    }
    }
}

// A patrol path among the ACTOR blocks: a container the editor carries without interpreting.
node patrol_path(const std::string& name, std::uint8_t id, const std::vector<std::array<float, 3>>& points)
{
    std::vector<node> nodes;
    std::uint32_t k = 0;
    for (const auto& p : points)
    {
        std::vector<node> c = {leaf(0x45, "ID", bytes{static_cast<std::uint8_t>(k++)}),
                               leaf(0x4A, "POS", floats({p[0], p[1], p[2]}))};
        nodes.push_back(container(0x42, "NODE", std::move(c)));
    }
    std::vector<node> c = {leaf(0x45, "ID", bytes{id}), leaf(0x4B, "NAME", c_string(name)),
                           container(0x81, "NODES", std::move(nodes))};
    return named_container(0x82, "PATH", name, std::move(c));
}

node navigation(const std::vector<std::array<float, 3>>& points)
{
    std::vector<node> nav;
    for (const auto& p : points)
        nav.push_back(container(0x42, "NAVNODE", {leaf(0x4A, "POS", floats({p[0], p[1], p[2]}))}));
    return container(0x81, "NAVDATA", {container(0x81, "NAVNODES", std::move(nav))});
}

struct level_plan
{
    std::string disk_path;
    std::string ati_disk;
    std::string mesh_disk;
    std::string title;
    std::vector<std::size_t> actors;  // indices into the actor list, one per placement
    float extent;
    height_field height;
    bool with_path;
};

std::vector<node> placements(const level_plan& plan, const std::vector<actor_spec>& actors, std::uint32_t seed)
{
    random_source random(seed);
    std::vector<node> blocks;
    const std::size_t count = plan.actors.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const actor_spec& a = actors[plan.actors[i]];
        // A sunflower spiral spreads any number of placements evenly over the ground.
        const float r = plan.extent * 0.9f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(count));
        const float angle = static_cast<float>(i) * 2.39996323f;
        const float x = r * std::cos(angle) + random.range(-1.0f, 1.0f);
        const float z = r * std::sin(angle) + random.range(-1.0f, 1.0f);

        placement p;
        // Most placements use the path form of the actor's own file, some another letter case, and
        // one the "/\" form of a path without a drive.
        p.atr_stored = stored_path(a.disk_path, i % 2 == 0 ? plan.actors[i] : i);
        if (i == 7)
            p.atr_stored = "/" + p.atr_stored.substr(2);
        p.id = static_cast<std::uint32_t>(i % 65535 + 1);  // IDs are 16 bits in the file
        if (i == count / 2 && count > 3)
            p.id = 300;  // two bytes, still header type 0x45
        if (i + 1 == count && count > 3)
            p.id = 400;  // two bytes and header type 0x46
        p.name = instance_name(a, i + 1);
        if (i == 5)
            p.name = "A_placement_whose_name_runs_on_well_beyond_what_the_sidebar_shows_in_one_line";
        const float s = random.range(0.6f, 1.8f);
        const bool squashed = i % 9 == 4;
        const bool tilted = a.mesh == mesh_rock;
        p.t = {{x, plan.height(x, z), z},
               {tilted ? random.range(-25.0f, 25.0f) : 0.0f, random.range(0.0f, 360.0f), tilted ? random.range(-25.0f, 25.0f) : 0.0f},
               {s, squashed ? s * 0.5f : s, s}};
        if (a.code == "Light")
            p.t.position[1] += 4.0f;
        p.locals = local_variables(i, p.has_variables);
        if (a.code == "Creature" && plan.with_path)
            p.path_id = 1;
        p.layout = static_cast<int>(i % 6);
        blocks.push_back(actor_block(p));
    }
    return blocks;
}

bool write_level(set_writer& out, const level_plan& plan, const std::vector<actor_spec>& actors, std::size_t variant,
                 sample_data_summary& summary)
{
    std::vector<node> blocks = placements(plan, actors, static_cast<std::uint32_t>(variant + 17));
    if (plan.with_path && blocks.size() > 12)
    {
        std::vector<std::array<float, 3>> route;
        for (int k = 0; k < 5; ++k)
        {
            const float a = static_cast<float>(k) * 2.0f * pi / 5.0f;
            const float x = 20.0f * std::cos(a), z = 20.0f * std::sin(a);
            route.push_back({x, plan.height(x, z), z});
        }
        blocks.insert(blocks.begin() + 12, patrol_path("PatrolRoute01", 1, route));
        blocks.push_back(navigation({route[0], route[2], route[4]}));
    }
    summary.levels.push_back({plan.disk_path, plan.actors.size()});
    return out.file(plan.ati_disk, ati_file(blocks)) &&
           out.file(plan.disk_path, atr_file(level_root(plan.disk_path, plan.mesh_disk, plan.ati_disk, plan.title, variant)));
}

// The actors a level places: every `stride`-th of the list, wrapping round.
std::vector<std::size_t> pick_actors(const std::vector<actor_spec>& actors, std::size_t count, std::size_t stride,
                                     std::size_t start)
{
    std::vector<std::size_t> picked;
    std::size_t k = start;
    while (picked.size() < count)
    {
        picked.push_back(k % actors.size());
        k += stride;
    }
    return picked;
}

std::size_t find_actor(const std::vector<actor_spec>& actors, const std::string& stem)
{
    for (std::size_t i = 0; i < actors.size(); ++i)
    {
        if (fs::path(actors[i].disk_path).stem().string() == stem)
            return i;
    }
    return 0;
}

bool write_default_set(set_writer& out, sample_data_summary& summary)
{
    const texture_set textures = default_textures();
    for (std::size_t i = 0; i < textures.specs.size(); ++i)
    {
        if (!out.texture(textures.specs[i], static_cast<std::uint32_t>(i + 1)))
            return false;
    }
    const std::vector<mesh_spec> meshes = default_meshes(textures);
    for (const mesh_spec& m : meshes)
    {
        if (!out.mesh(m.disk_path, m.model))
            return false;
    }

    const std::vector<actor_spec> actors = default_actors();
    for (std::size_t i = 0; i < actors.size(); ++i)
    {
        if (!write_definition(out, actors[i], i, meshes, summary))
            return false;
    }

    // A definition that places further actors through an ATI file of its own.
    {
        const actor_spec& circle = actors[find_actor(actors, "RockCircle")];
        std::vector<node> rocks;
        for (std::size_t k = 0; k < 5; ++k)
        {
            const float a = static_cast<float>(k) * 2.0f * pi / 5.0f;
            placement p;
            p.atr_stored = stored_path(actors[find_actor(actors, numbered("Rock", k + 1))].disk_path, k);
            p.id = static_cast<std::uint32_t>(k + 1);
            p.name = numbered("CircleRock", k + 1);
            p.t = {{2.0f * std::cos(a), 0.0f, 2.0f * std::sin(a)}, {0.0f, 72.0f * static_cast<float>(k), 0.0f}, {0.8f, 0.8f, 0.8f}};
            p.has_variables = false;
            rocks.push_back(actor_block(p));
        }
        if (!out.file(circle.nested_ati, ati_file(rocks)))
            return false;
    }

    // One file that must not load: "ATR" in capitals is not the ATR header.
    {
        const std::string broken = "data/actors/Broken/BadHeader.atr";
        bytes content = atr_file(definition_root(stored_path(broken, 0), "Actor", {}, {}, 0x82));
        content[1] = 'A';
        content[2] = 'T';
        content[3] = 'R';
        summary.actors.push_back({broken, "", false, false});
        if (!out.file(broken, content))
            return false;
    }

    // The valley places thirty actors, every kind of thing among them at least once.
    std::vector<std::size_t> valley_actors = pick_actors(actors, 30, 7, 3);
    const char* showcase[] = {"Strider01", "HealthGem", "OmniLight", "TriggerBox", "RockCircle", "Sword", "PineTree03"};
    for (std::size_t k = 0; k < std::size(showcase); ++k)
        valley_actors[2 + 4 * k] = find_actor(actors, showcase[k]);

    std::vector<level_plan> levels;
    levels.push_back({"data/levels/Sample_Valley/Valley.atr", "data/levels/Sample_Valley/Valley.ati",
                      meshes[mesh_valley].disk_path, "Valley", valley_actors, 48.0f, valley_height, true});
    levels.push_back({"data/levels/Sample_Dunes/DuneCamp.ATR", "data/levels/Sample_Dunes/DuneCamp.ATI",
                      meshes[mesh_dunes].disk_path, "Dune camp",
                      {find_actor(actors, "Strider01"), find_actor(actors, "Strider02"), find_actor(actors, "Barrel02"),
                       find_actor(actors, "Barrel05"), find_actor(actors, "Crate04"), find_actor(actors, "Crate07"),
                       find_actor(actors, "OmniLight"), find_actor(actors, "Sword")},
                      30.0f, dune_height, false});
    levels.push_back({"data/levels/u_dvanterk/screens/BootUpSequence/bootupsequence.atr",
                      "data/levels/u_dvanterk/screens/BootUpSequence/BootUpSequence.ati", meshes[mesh_bootup].disk_path,
                      "Boot-up sequence",
                      {find_actor(actors, "Pillar01"), find_actor(actors, "Pillar02"), find_actor(actors, "SpotLight")},
                      6.0f, flat_height, false});
    levels.push_back({"data/levels/Sample_Empty/EmptyRoom.Atr", "data/levels/Sample_Empty/EmptyRoom.ati", "", "Empty room",
                      {}, 8.0f, flat_height, false});
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        if (!write_level(out, levels[i], actors, i, summary))
            return false;
    }
    return true;
}

bool write_scaled_set(set_writer& out, const sample_data_options& options, sample_data_summary& summary)
{
    const texture_set textures = {{
        {"data/Textures/Nature/Grass.dds", ".tga", {{70, 140, 50}}, 0},
        {"data/Textures/Ruins/Stone.dds", ".tga", {{150, 150, 145}}, 2},
    }};
    for (std::size_t i = 0; i < textures.specs.size(); ++i)
    {
        if (!out.texture(textures.specs[i], static_cast<std::uint32_t>(i + 1)))
            return false;
    }

    // The placements stand on a square of about three units per actor.
    const float extent = std::max(16.0f, 1.6f * std::sqrt(static_cast<float>(options.instances)) + 4.0f);
    std::vector<mesh_spec> meshes;
    meshes.push_back({"data/Meshes/Levels/Benchmark_Ground.msh", ground_model(textures.stored(0, 0), extent, 32, 3, valley_height)});

    std::vector<actor_spec> actors;
    const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(options.vertices))));
    const std::size_t rows = (options.vertices + columns - 1) / columns;
    for (std::size_t i = 0; i < options.actors; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Bench%04zu", i);
        mesh_model m;
        m.textures = {textures.stored(1, i)};
        part p;
        p.name = name;
        p.format = i % 2 == 0 ? 0 : 3;
        p.texture = 0;
        p.list = add_sphere(p, {0, 0.8f, 0}, 0.8f, std::max<std::size_t>(rows, 2), std::max<std::size_t>(columns, 2), 0.2f,
                            static_cast<std::uint32_t>(i), options.vertices);
        m.parts.push_back(std::move(p));
        meshes.push_back({std::string("data/Meshes/Bench/") + name + ".msh", std::move(m)});
        actors.push_back({std::string("data/actors/Bench/") + name + ".atr", "Actor", static_cast<int>(i + 1), 0, "", 0.8f});
    }
    for (const mesh_spec& m : meshes)
    {
        if (!out.mesh(m.disk_path, m.model))
            return false;
    }
    for (std::size_t i = 0; i < actors.size(); ++i)
    {
        if (!write_definition(out, actors[i], i, meshes, summary))
            return false;
    }
    std::vector<std::size_t> picked(options.instances);
    for (std::size_t i = 0; i < picked.size(); ++i)
        picked[i] = i % actors.size();
    const level_plan plan = {"data/levels/Benchmark/Benchmark.atr", "data/levels/Benchmark/Benchmark.ati",
                             meshes[0].disk_path, "Benchmark", picked, extent, valley_height, false};
    return write_level(out, plan, actors, 0, summary);
}

bool parse_count(const std::string& text, std::size_t& out_value)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out_value = static_cast<std::size_t>(std::stoul(text));
    return true;
}
}  // namespace

bool write_sample_data(const std::string& output_dir, const sample_data_options& options,
                       sample_data_summary& out_summary)
{
    sample_data_summary summary;
    const fs::path root(output_dir);
    if (!prepare_output(root))
        return false;
    set_writer out(root, summary);
    const bool ok = options.scaled ? write_scaled_set(out, options, summary) : write_default_set(out, summary);
    // The marker goes last: its presence says the set is complete (the build uses it as its stamp).
    if (!ok || !out.file(sample_data_marker, c_string("Sample game data written by zv_make_sample_data; safe to delete.\n")))
        return false;
    out_summary = std::move(summary);
    return true;
}

bool parse_sample_data_arguments(const std::vector<std::string>& arguments, std::string& out_dir,
                                 sample_data_options& out_options, std::string& out_error)
{
    std::string dir;
    sample_data_options options;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& a = arguments[i];
        if (a == "--instances" || a == "--actors" || a == "--vertices")
        {
            std::size_t value = 0;
            if (i + 1 >= arguments.size() || !parse_count(arguments[i + 1], value))
            {
                out_error = a + " needs a whole number";
                return false;
            }
            ++i;
            options.scaled = true;
            if (a == "--instances")
                options.instances = value;
            else if (a == "--actors")
                options.actors = value;
            else
                options.vertices = value;
        }
        else if (!a.empty() && a[0] == '-')
        {
            out_error = "unknown option " + a;
            return false;
        }
        else if (dir.empty())
        {
            dir = a;
        }
        else
        {
            out_error = "more than one output directory";
            return false;
        }
    }
    if (dir.empty())
    {
        out_error = "no output directory";
        return false;
    }
    if (options.actors < 1 || options.instances < 1)
    {
        out_error = "--instances and --actors must be at least 1";
        return false;
    }
    if (options.vertices < 4 || options.vertices > max_sample_vertices)
    {
        out_error = "--vertices must be between 4 and " + std::to_string(max_sample_vertices);
        return false;
    }
    out_dir = dir;
    out_options = options;
    return true;
}
