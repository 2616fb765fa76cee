/*
 * Lays a mesh file out as a count, a 24-byte directory entry per chunk, then the chunks' data, and
 * builds the fixed-size records and vertices that go into that data. mesh_file walks the entries
 * twice in the same order, assigning offsets and then appending data, so each computed offset
 * matches where its bytes land. Record and vertex builders start from zeroed buffers and write
 * each field at a fixed offset through put_at.
 */
#include "writer/mesh_writer.h"

#include <algorithm>

namespace support
{
namespace
{
// offset plus the value's length must stay within out, since std::copy neither grows nor checks
// the buffer.
void put_at(bytes& out, std::size_t offset, const bytes& value)
{
    std::copy(value.begin(), value.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

bytes vertex(std::size_t length, std::size_t uv_offset, std::array<float, 3> position,
             std::array<float, 3> normal, std::array<float, 2> uv)
{
    bytes v(length, 0);
    put_at(v, 0, f32s({position[0], position[1], position[2]}));
    put_at(v, 12, f32s({normal[0], normal[1], normal[2]}));
    put_at(v, uv_offset, f32s({uv[0], uv[1]}));
    return v;
}
}  // namespace

bytes mesh_tag(const std::string& name)
{
    // "VRTS" becomes S T R V, and "ABC" becomes 0, C, B, A. Other lengths pass unchanged, and
    // mesh_file pads or cuts them to four bytes.
    bytes tag(name.rbegin(), name.rend());
    if (tag.size() == 3)
        tag.insert(tag.begin(), 0);
    return tag;
}

mesh_chunk_entry mesh_entry(const std::string& name, const bytes& data)
{
    mesh_chunk_entry entry;
    entry.tag = mesh_tag(name);
    entry.data = data;
    return entry;
}

bytes mesh_file(const std::vector<mesh_chunk_entry>& entries, bool data_backwards)
{
    // With two entries of 10 and 6 data bytes the directory ends at 52. In order they get offsets
    // 52 and 62; backwards, the second gets 52 and the first 58.
    const std::size_t directory_end = 4 + 24 * entries.size();
    std::vector<std::uint32_t> offsets(entries.size(), 0);
    std::uint32_t next = static_cast<std::uint32_t>(directory_end);
    for (std::size_t k = 0; k < entries.size(); ++k)
    {
        const std::size_t i = data_backwards ? entries.size() - 1 - k : k;
        // A no_data entry takes no room and keeps offset 0.
        if (entries[i].no_data)
            continue;
        offsets[i] = next;
        next += static_cast<std::uint32_t>(entries[i].data.size());
    }

    bytes out = u32le(static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const mesh_chunk_entry& e = entries[i];
        bytes tag = e.tag;
        tag.resize(4, 0);
        // An overriding offset or size changes only the stored value, and the data is still
        // written at its computed place. A no_data size of -1 is stored as FF FF FF FF.
        const std::uint32_t offset = e.offset ? *e.offset : offsets[i];
        const std::int32_t size = e.size ? *e.size : (e.no_data ? -1 : static_cast<std::int32_t>(e.data.size()));
        out = cat({out, tag, u32le(e.words[0]), u32le(e.words[1]), u32le(e.words[2]), u32le(offset),
                   u32le(static_cast<std::uint32_t>(size))});
    }
    for (std::size_t k = 0; k < entries.size(); ++k)
    {
        const std::size_t i = data_backwards ? entries.size() - 1 - k : k;
        if (!entries[i].no_data)
            out = cat({out, entries[i].data});
    }
    return out;
}

bytes info_record(std::int32_t rnst_index, std::uint32_t vertex_format, std::uint32_t vertex_count)
{
    // A negative index is stored as its two's-complement bits, so -1 becomes FF FF FF FF.
    bytes r(40, 0);
    put_at(r, 0, u32le(static_cast<std::uint32_t>(rnst_index)));
    put_at(r, 4, u32le(vertex_count));
    put_at(r, 8, u32le(vertex_format));
    return r;
}

bytes mtrl_record(std::int32_t rnst_index, std::array<float, 4> colour)
{
    bytes r(20, 0);
    put_at(r, 0, f32s({colour[0], colour[1], colour[2], colour[3]}));
    put_at(r, 16, u32le(static_cast<std::uint32_t>(rnst_index)));
    return r;
}

bytes rnst_record(std::int32_t txst_index, std::uint32_t flags)
{
    bytes r(24, 0);
    put_at(r, 0, u32le(flags));
    put_at(r, 4, u32le(static_cast<std::uint32_t>(txst_index)));
    return r;
}

bytes txst_record(std::int32_t texture_index)
{
    bytes r(80, 0);
    put_at(r, 4, u32le(static_cast<std::uint32_t>(texture_index)));
    return r;
}

bytes plain_vertex(std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv,
                   std::uint32_t colour)
{
    bytes v = vertex(36, 28, position, normal, uv);
    put_at(v, 24, u32le(colour));
    return v;
}

bytes extended_vertex(std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv,
                      std::uint32_t colour, std::array<float, 2> second_uv)
{
    bytes v = vertex(44, 28, position, normal, uv);
    put_at(v, 24, u32le(colour));
    put_at(v, 36, f32s({second_uv[0], second_uv[1]}));
    return v;
}

bytes skinned_vertex(std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv,
                     std::uint32_t bones, std::array<float, 3> weights)
{
    // The uv sits at 24 here, bones at 32 and weights at 36 to 47, and bytes 48 and 49 stay zero.
    bytes v = vertex(50, 24, position, normal, uv);
    put_at(v, 32, u32le(bones));
    put_at(v, 36, f32s({weights[0], weights[1], weights[2]}));
    return v;
}
}  // namespace support
