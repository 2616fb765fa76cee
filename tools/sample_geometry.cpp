/*
 * Builds the binary content of textures and meshes. dds_image writes an uncompressed 32-bit DDS
 * header, followed by pixels shaded by a pattern and seeded noise. The add_* helpers append
 * vertices to a part and return triangle strips of 16-bit indices into that part's vertex list,
 * and join_strip merges strips with degenerate triangles. mesh_file walks a mesh_model into tagged
 * chunks (textures, materials, part names, per-part info, vertices, indices and strips, then a
 * bounding box) and hands them to support::mesh_file. Indices are absolute positions in a part, so
 * strips must refer to the part their vertices were added to.
 */
#include "sample_geometry.h"

#include "writer/mesh_writer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sample
{
bytes dds_image(const texture_plan& plan, std::uint32_t size, std::uint32_t seed)
{
    constexpr std::uint32_t ddsd_caps = 0x1, ddsd_height = 0x2, ddsd_width = 0x4, ddsd_pitch = 0x8,
                            ddsd_pixelformat = 0x1000;
    constexpr std::uint32_t ddpf_alphapixels = 0x1, ddpf_rgb = 0x40;
    constexpr std::uint32_t ddscaps_texture = 0x1000;

    bytes out;
    put_text(out, "DDS ");
    // The size covers everything after the four-byte magic: 18 words up to the pixel format (72
    // bytes), the 32-byte pixel format, and five closing words (20 bytes) make 124.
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
    // These masks put red in bits 16-23, green in 8-15, blue in 0-7 and alpha in 24-31. Each pixel
    // therefore lies in memory as B, G, R, A, the order written below.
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
    // Rows follow without padding, which matches the pitch of size*4 bytes. A 16-pixel texture is
    // 128 header bytes plus 1024 pixel bytes.
    for (std::uint32_t y = 0; y < size; ++y)
    {
        for (std::uint32_t x = 0; x < size; ++x)
        {
            float shade = 1.0f;
            switch (plan.pattern)
            {
            // Pattern 1 gives sine stripes along x with shade from 0.5 to 1. Pattern 2 draws a
            // line every 4th row and every 8th column, with columns shifted by 4 on alternate
            // 4-row bands. Pattern 3 gives a checkerboard of 4 by 4 cells, and any other pattern
            // stays flat.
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
            // There is one random draw per pixel in row order, so the same seed and size always
            // give the same bytes.
            shade *= random.range(0.85f, 1.0f);
            for (int c = 2; c >= 0; --c)  // B, G, R
                put_u8(out, static_cast<std::uint32_t>(std::min(255.0f, plan.base[static_cast<std::size_t>(c)] * shade)));
            put_u8(out, 255);
        }
    }
    return out;
}

namespace
{
std::array<float, 3> normalised(std::array<float, 3> v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero-length vector falls back to straight up instead of dividing by zero.
    if (length <= 0.0f)
        return {0.0f, 1.0f, 0.0f};
    return {v[0] / length, v[1] / length, v[2] / length};
}

std::uint16_t add_vertex(part& p, std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv)
{
    p.vertices.push_back({position, normalised(normal), uv});
    // The returned index is the vertex's position in the part, cast to 16 bits.
    return static_cast<std::uint16_t>(p.vertices.size() - 1);
}

}  // namespace

// Links strips with zero-area triangles by repeating the last index of into and the first of
// piece. When into has odd length, one extra repeat keeps the piece starting at an even position,
// so its winding is kept. For example, into {0,1,2} and piece {3,4,5,6} give
// {0,1,2,2,2,3,3,4,5,6}.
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

std::vector<index_list> add_box(part& p, std::array<float, 3> centre, std::array<float, 3> half, float base)
{
    // The box stands on base: y runs from base to base + 2*half[1] and centre[1] is not used,
    // while x and z are centred.
    const float x0 = centre[0] - half[0], x1 = centre[0] + half[0];
    const float y0 = base, y1 = base + 2.0f * half[1];
    const float z0 = centre[2] - half[2], z1 = centre[2] + half[2];
    struct face
    {
        std::array<float, 3> n;
        std::array<std::array<float, 3>, 4> c;  // strip order
    };
    // Each face has its own four vertices so that it carries its own flat normal. The corners are
    // in strip order, two low then two high, giving two triangles per face.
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
        // The six faces come back as separate strips; nothing here joins them.
        strips.push_back(s);
    }
    return strips;
}

// The side is one strip of 2*(segments+1) vertices, and the first column is repeated at u = 1 so
// the texture wraps. For example, segments 8 gives 18 side vertices plus 8 for each cap with a
// radius above zero. The result is the side, then the top cap, then the bottom cap, each present
// only when non-empty.
std::vector<index_list> add_cylinder(part& p, float radius_bottom, float radius_top, float base, float height,
                                     int segments)
{
    index_list side, top, bottom;
    // The side normal (cos, slope, sin), once normalised, is perpendicular to a straight slanted
    // side; a cylinder has slope 0.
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
        // A zero radius, as at a cone's tip, adds no vertices and leaves this cap's list empty.
        if (r <= 0.0f)
            return;
        std::vector<std::uint16_t> rim;
        for (int i = 0; i < segments; ++i)
        {
            const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
            rim.push_back(add_vertex(p, {r * std::cos(a), y, r * std::sin(a)}, {0, ny, 0},
                                     {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
        }
        // The order alternates between the two ends of the rim; for segments 6 it is 0,5,1,4,2,3,
        // so each index forms a triangle with the previous two.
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

// Lays out a rows by columns grid of latitude and longitude, with row 0 at the top (y = centre +
// radius) and the last row at the bottom. The first and last columns share positions, so u runs
// from 0 to 1 across the seam. Vertex creation stops once vertex_limit vertices exist, even
// mid-row.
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
    // count is below rows*columns when the limit stopped the grid early.
    const std::size_t count = p.vertices.size() - first;
    index_list joined;
    for (std::size_t r = 0; r + 1 < rows; ++r)
    {
        index_list row;
        for (std::size_t c = 0; c < columns; ++c)
        {
            // a is in row r and b directly below it; alternating them zig-zags down the band. For
            // example, columns 4 and r = 0 give 0,4,1,5,2,6,3,7, each offset by first.
            const std::size_t a = r * columns + c, b = (r + 1) * columns + c;
            // A band ends at its first missing lower vertex, and a band of fewer than three
            // indices makes no triangle and is skipped.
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

// A (cells+1) by (cells+1) grid spanning -extent to extent in x and z, lifted by height(x, z). For
// example, extent 10 and cells 4 give a step of 5 and 25 vertices at -10, -5, 0, 5 and 10.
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
            // The normal comes from central differences 0.5 either side, so flat ground gives (0,
            // 1, 0) after normalising.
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
            // Each band alternates the vertex in the next z row with the one in this row;
            // join_strip then links the bands.
            row.push_back(static_cast<std::uint16_t>(first + (z + 1) * side + x));
            row.push_back(static_cast<std::uint16_t>(first + z * side + x));
        }
        join_strip(joined, row);
    }
    return joined;
}

namespace
{
// Vertices as the sub-mesh's layout has them: an opaque white colour, the coordinates repeated as
// the extended layout's second set, and skinned vertices bound to one bone with full weight.
bytes vertex_bytes(const vertex& v, std::int32_t format, bool skinned, std::uint32_t bone)
{
    if (skinned)
        return support::skinned_vertex(v.p, v.n, v.uv, bone, {1.0f, 0.0f, 0.0f});
    // Format 3 selects the extended layout, and any other format the plain one.
    if (format == 3)
        return support::extended_vertex(v.p, v.n, v.uv, 0xFFFFFFFF, v.uv);
    return support::plain_vertex(v.p, v.n, v.uv, 0xFFFFFFFF);
}

// A strip chunk: a restart marker with its four bytes, the entries, and the two closing entries
// that the reader drops.
bytes subc_data(const index_list& strip)
{
    bytes out = {0xFF, 0xFF, 0xFF, 0xFF};
    put_u32(out, static_cast<std::uint32_t>(strip.size()));
    for (std::uint16_t i : strip)
        put_u16(out, i);
    // An empty strip still gets two closing entries, both 0.
    const std::uint16_t last = strip.empty() ? 0 : strip.back();
    put_u16(out, last);
    put_u16(out, last);
    return out;
}
}  // namespace

// Chunks go out in this order: version, header, one path per texture, a TSXT and TSNR record per
// texture, one material per strip_textures entry, part names, the optional skeleton, then for each
// part its info, vertices, optional list indices and strips, and last the bounding box.
bytes mesh_file(const mesh_model& model)
{
    std::vector<support::mesh_chunk_entry> chunks;
    // Tags as stored: the chunk's name spelled backwards.
    auto chunk = [&](const std::string& tag, bytes data) {
        support::mesh_chunk_entry entry;
        entry.tag = bytes(tag.begin(), tag.end());
        entry.data = std::move(data);
        chunks.push_back(std::move(entry));
    };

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
        chunk("TSXT", support::txst_record(static_cast<std::int32_t>(k)));
        chunk("TSNR", support::rnst_record(static_cast<std::int32_t>(k), 1));
    }
    for (std::int32_t t : model.strip_textures)
        chunk("LRTM", support::mtrl_record(t, {1.0f, 1.0f, 1.0f, 1.0f}));

    bytes names;
    // The part name count comes first, then each name as a 32-bit length followed by its
    // characters without a NUL.
    put_u32(names, static_cast<std::uint32_t>(model.parts.size()));
    for (const part& p : model.parts)
    {
        put_u32(names, static_cast<std::uint32_t>(p.name.size()));
        put_text(names, p.name);
    }
    chunk("SMNM", names);
    if (model.skinned)
        chunk("LEKS", floats({0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}));  // two bones

    // The box starts inverted so the first vertex sets both corners; with no vertices at all it is
    // written as ±1e30.
    std::array<float, 6> box = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (const part& p : model.parts)
    {
        chunk("OFNI", support::info_record(p.texture, static_cast<std::uint32_t>(p.format),
                                           static_cast<std::uint32_t>(p.vertices.size())));
        bytes vertices;
        // Only skinned vertex data carries its own count in front; the info record above holds the
        // count for both kinds.
        if (model.skinned)
            put_u32(vertices, static_cast<std::uint32_t>(p.vertices.size()));
        for (const vertex& v : p.vertices)
        {
            // The bone is chosen by height: vertices above y = 1 go to bone 1 and the rest to bone
            // 0, matching the two bones written above.
            support::append(vertices, vertex_bytes(v, p.format, model.skinned, v.p[1] > 1.0f ? 1u : 0u));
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
        // Each strip becomes a chunk of its own, in the order of p.strips.
        for (const index_list& s : p.strips)
            chunk("CBUS", subc_data(s));
    }
    bytes bounds;
    for (float f : box)
        put_f32(bounds, f);
    chunk("XOBB", bounds);
    return support::mesh_file(chunks);
}
}  // namespace sample
