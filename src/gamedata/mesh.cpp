#include "gamedata/mesh.h"

#include "log/log.h"
#include "gamedata/byte_stream.h"
#include "gamedata/game_path.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

const std::array<std::string, chunk_type_count> chunk_ids = {
    "ELIF", "HSEM", "EMIT", "EPYT", "SREV", "ETAD", "RTXT", "LRTM", "OFNI", "STRV",
    "XDNI", "EDON", "XOBB", "EZIS", "ENOB", "ECAF", "LEKS", "SMNM", "MOEG", "TATS",
    "TSXT", "TSNR", "HSPV", "DISV", "LLOC", "SIRT", "SBUS", "OEGA", ".reV", "tceV",
    "NUOB", "TNEC", "UOBS", "ONCO", "ILAF", "KNHC", "SKNC", "TEGT", "RDH",  "CBUS",
};

namespace
{
constexpr std::size_t mtrl_record_size = 20;
constexpr std::size_t info_record_size = 40;
constexpr std::size_t rnst_record_size = 24;
constexpr std::size_t txst_record_size = 80;
constexpr std::size_t plain_vertex_size = 36;
constexpr std::size_t extended_vertex_size = 44;
constexpr std::size_t skinned_vertex_size = 50;
constexpr std::size_t normal_offset = 12;
constexpr std::size_t texcoord_offset = 28;          // plain and extended layouts
constexpr std::size_t skinned_texcoord_offset = 24;
constexpr std::size_t strip_marker_size = 8;         // FF FF FF FF and four bytes that go with it
constexpr std::int32_t no_data_size = -1;
// Each chunk gets its own copy of its bytes, and directory entries may point at the same bytes: a
// file of a few hundred kilobytes could make the reader allocate gigabytes. Chunks that cover others
// (a FILE or MESH chunk around the rest) make some overlap plausible, so the bound is a multiple of
// the file's size rather than the size itself.
constexpr std::uint64_t max_chunk_bytes_per_file_byte = 8;

constexpr std::size_t directory_entry_size = 24;
constexpr std::size_t count_size = 4;

template <std::size_t N>
void append_vertices(const std::uint8_t* data, std::size_t count, std::vector<std::array<std::uint8_t, N>>& out)
{
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(out[i].data(), data + i * N, N);
}

// Copies `count` floats at `offset` of vertex i of the sub-mesh's own layout.
void copy_field(const sub_mesh& sm, std::size_t i, std::size_t offset, std::size_t skinned_offset,
                std::size_t count, float* out)
{
    const std::size_t bytes = count * sizeof(float);
    switch (sm.vertex_format)
    {
    case vertex_formats::plain:
        std::memcpy(out, sm.vertices_36[i].data() + offset, bytes);
        break;
    case vertex_formats::extended:
        std::memcpy(out, sm.vertices_44[i].data() + offset, bytes);
        break;
    case vertex_formats::skinned:
        std::memcpy(out, sm.vertices_50[i].data() + skinned_offset, bytes);
        break;
    default:
        break;
    }
}
}  // namespace

std::int32_t chunk_type_from_tag(const std::string& tag)
{
    for (std::size_t i = 0; i < chunk_ids.size(); ++i)
    {
        if (chunk_ids[i] == tag)
            return static_cast<std::int32_t>(i);
    }
    return chunk_type_none;
}

std::int32_t mesh_mtrl_record::rnst_index() const { return i32_at(bytes.data() + 16); }
std::int32_t mesh_info_record::rnst_index() const { return i32_at(bytes.data()); }
std::int32_t mesh_info_record::vertex_format() const { return i32_at(bytes.data() + 8); }
std::int32_t mesh_rnst_record::txst_index() const { return i32_at(bytes.data() + 4); }
std::int32_t mesh_txst_record::texture_index() const { return i32_at(bytes.data() + 4); }

bool mesh_chunk::read(const std::vector<std::uint8_t>& file, std::size_t& pos)
{
    if (file.size() - pos < directory_entry_size)
        return false;
    const std::uint8_t* entry = file.data() + pos;
    // A three-letter name ("HDR") is stored behind a zero byte.
    if (entry[0] != 0)
        tag.assign(reinterpret_cast<const char*>(entry), 4);
    else
        tag.assign(reinterpret_cast<const char*>(entry + 1), 3);
    chunk_type = chunk_type_from_tag(tag);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = u32_at(entry + 4 + 4 * i);
    offset = u32_at(entry + 16);
    size = i32_at(entry + 20);
    pos += directory_entry_size;
    return true;
}

std::size_t sub_mesh::vertex_count() const
{
    switch (vertex_format)
    {
    case vertex_formats::plain:
        return vertices_36.size();
    case vertex_formats::extended:
        return vertices_44.size();
    case vertex_formats::skinned:
        return vertices_50.size();
    default:
        return 0;
    }
}

void sub_mesh::get_position(std::size_t i, float out[3]) const
{
    copy_field(*this, i, 0, 0, 3, out);
}

void sub_mesh::get_normal(std::size_t i, float out[3]) const
{
    copy_field(*this, i, normal_offset, normal_offset, 3, out);
}

void sub_mesh::get_texcoord(std::size_t i, float out[2]) const
{
    copy_field(*this, i, texcoord_offset, skinned_texcoord_offset, 2, out);
}

bool mesh::load(const std::string& path)
{
    std::vector<std::uint8_t> file;
    bool found = false;
    if (!read_game_file(path, file, found))
    {
        // A refused path has had its line already.
        if (found)
            log_message("WARNING: Mesh %s cannot be read (%s); not loaded.\n", path.c_str(), std::strerror(errno));
        else if (!game_path_climbs_out(path))
            log_message("WARNING: Mesh %s cannot be opened; not loaded.\n", path.c_str());
        return false;
    }
    return load_from_bytes(std::move(file), path);
}

bool mesh::load_from_bytes(std::vector<std::uint8_t> file, const std::string& path)
{
    // Only these two spellings: the game names its skinned meshes so.
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos)
    {
        const std::string extension = path.substr(dot + 1);
        if (extension == "atf" || extension == "ATF")
            skinned = true;
    }

    // The file's length bounds the directory and every chunk, so nothing is allocated for a count or
    // size read from the file before the bytes it claims are known to be there.
    const std::uint64_t file_size = file.size();
    if (file.size() < count_size)
    {
        log_message("WARNING: Mesh %s: %llu bytes hold no chunk count; not loaded.\n", path.c_str(),
                    static_cast<unsigned long long>(file_size));
        return false;
    }
    const std::uint32_t count = u32_at(file.data());
    std::size_t pos = count_size;
    // Each entry is read before it is stored, so a count larger than the file holds ends at the
    // first short entry without reserving room for it.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        mesh_chunk chunk;
        if (!chunk.read(file, pos))
        {
            log_message("WARNING: Mesh %s: directory entry %u of %u is cut short at the file's end (%llu bytes); "
                        "not loaded.\n",
                        path.c_str(), i, count, static_cast<unsigned long long>(file_size));
            return false;
        }
        chunks.push_back(std::move(chunk));
    }

    const std::uint64_t chunk_bytes_allowed = max_chunk_bytes_per_file_byte * file_size;
    std::uint64_t chunk_bytes = 0;
    for (mesh_chunk& chunk : chunks)
    {
        if (chunk.offset == 0 || chunk.size == no_data_size)
            continue;
        // Sizes 0 and below -1 count as failed reads, as does data running past the end of the file.
        if (chunk.size <= 0 ||
            static_cast<std::uint64_t>(chunk.offset) + static_cast<std::uint64_t>(chunk.size) > file_size)
        {
            log_message("WARNING: Mesh %s: chunk \"%s\" at offset %u declares %d bytes, the file has %llu; "
                        "not loaded.\n",
                        path.c_str(), chunk.tag.c_str(), chunk.offset, chunk.size,
                        static_cast<unsigned long long>(file_size));
            return false;
        }
        chunk_bytes += static_cast<std::uint64_t>(chunk.size);
        if (chunk_bytes > chunk_bytes_allowed)
        {
            log_message("WARNING: Mesh %s: its chunks claim more than %llu times the file's %llu bytes; not loaded.\n",
                        path.c_str(), static_cast<unsigned long long>(max_chunk_bytes_per_file_byte),
                        static_cast<unsigned long long>(file_size));
            return false;
        }
        const auto first = file.begin() + static_cast<std::ptrdiff_t>(chunk.offset);
        chunk.data.emplace(first, first + chunk.size);
        if (chunk.chunk_type == chunk_types::skel)
            skinned = true;
    }
    // Every chunk holds its own copy now; the interpreted lists below need room of their own.
    std::vector<std::uint8_t>().swap(file);

    // Interpreted only now, so that `skinned` is final whatever the position of the SKEL chunk.
    for (std::size_t i = 0; i < chunks.size(); ++i)
        parse_chunk(i);
    return true;
}

void mesh::parse_chunk(std::size_t index)
{
    const mesh_chunk& chunk = chunks[index];
    // A chunk without data gives nothing to read; VRTS and SUBC still add their (empty) sub-mesh
    // and strip, so later chunks keep their positions.
    const std::uint8_t* data = chunk.data ? chunk.data->data() : nullptr;
    const std::size_t size = chunk.data ? chunk.data->size() : 0;

    switch (chunk.chunk_type)
    {
    case chunk_types::txtr:
        // The whole data is the path, zero bytes included.
        if (chunk.data)
            textures.push_back(resolve_game_path(std::string(reinterpret_cast<const char*>(data), size)));
        break;

    case chunk_types::mtrl:
        if (size == mtrl_record_size)
        {
            mesh_mtrl_record record;
            std::memcpy(record.bytes.data(), data, mtrl_record_size);
            mtrl_records.push_back(record);
        }
        break;

    case chunk_types::info:
        // A short INFO record is dropped: its format and RNST index would be guesses.
        if (size >= info_record_size)
        {
            mesh_info_record record;
            std::memcpy(record.bytes.data(), data, info_record_size);
            info_records.push_back(record);
        }
        break;

    case chunk_types::rnst:
        if (size >= rnst_record_size)
        {
            mesh_rnst_record record;
            std::memcpy(record.bytes.data(), data, rnst_record_size);
            rnst_records.push_back(record);
        }
        break;

    case chunk_types::txst:
        if (chunk.data)
        {
            mesh_txst_record record;  // a shorter chunk leaves the rest zero
            if (size > 0)
                std::memcpy(record.bytes.data(), data, std::min(size, txst_record_size));
            txst_records.push_back(record);
        }
        break;

    case chunk_types::mnms:
    {
        if (size < 4)
            break;
        const std::int32_t count = i32_at(data);
        std::size_t pos = 4;
        for (std::int32_t i = 0; i < count; ++i)
        {
            if (size - pos < 4)
                break;
            const std::int32_t length = i32_at(data + pos);
            pos += 4;
            if (length <= 0)
            {
                names.emplace_back();
                continue;
            }
            if (static_cast<std::size_t>(length) > size - pos)
                break;
            names.emplace_back(reinterpret_cast<const char*>(data + pos), static_cast<std::size_t>(length));
            pos += static_cast<std::size_t>(length);
        }
        break;
    }

    case chunk_types::vrts:
    {
        auto sm = std::make_unique<sub_mesh>();
        if (skinned)
        {
            sm->vertex_format = vertex_formats::skinned;
            if (size >= 4)
            {
                const std::int32_t count = i32_at(data);
                const std::size_t available = (size - 4) / skinned_vertex_size;
                if (count > 0)
                    append_vertices(data + 4, std::min(static_cast<std::size_t>(count), available),
                                    sm->vertices_50);
            }
        }
        else
        {
            // Without an INFO record before it the layout is unknown: a sub-mesh without vertices.
            sm->vertex_format = info_records.empty() ? vertex_formats::unknown : info_records.back().vertex_format();
            if (sm->vertex_format == vertex_formats::plain)
                append_vertices(data, size / plain_vertex_size, sm->vertices_36);
            else if (sm->vertex_format == vertex_formats::extended)
                append_vertices(data, size / extended_vertex_size, sm->vertices_44);
        }
        sub_meshes.push_back(std::move(sm));
        break;
    }

    case chunk_types::indx:
        // Indices before the first VRTS chunk have no sub-mesh to belong to.
        if (sub_meshes.empty())
            break;
        for (std::size_t pos = 0; pos + 2 <= size; pos += 2)
            sub_meshes.back()->indices.push_back(u16_at(data + pos));
        break;

    case chunk_types::subc:
    {
        if (sub_meshes.empty())
            break;
        sub_mesh& parent = *sub_meshes.back();
        mesh_strip strip;
        strip.parent = &parent;
        std::size_t pos = 0;
        while (size - pos >= 2)
        {
            if (size - pos >= 4 && std::memcmp(data + pos, "\xFF\xFF\xFF\xFF", 4) == 0)
            {
                strip.indices.clear();
                pos += strip_marker_size;
                if (pos > size)
                    break;
            }
            if (size - pos >= 2)
            {
                strip.indices.push_back(u16_at(data + pos));
                pos += 2;
            }
        }
        // A strip keeps all but its last two entries.
        strip.indices.resize(strip.indices.size() >= 2 ? strip.indices.size() - 2 : 0);
        parent.strips.push_back(std::move(strip));
        break;
    }

    default:
        break;
    }
}
