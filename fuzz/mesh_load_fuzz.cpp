// Feeds arbitrary bytes to the mesh reader as the content of a mesh file, then walks everything the
// renderer would read from the result.
#include "fuzz_game_data.h"
#include "gamedata/mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader logs the files whose chunks claim far more bytes than the file holds.
    fuzz::quiet_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Odd sizes also try the skinned layout by extension.
    mesh m;
    const bool loaded =
        m.load_from_bytes(std::vector<std::uint8_t>(data, data + size), size % 2 ? "fuzz.atf" : "fuzz.msh");
    if (!loaded)
        return 0;

    float sink = 0;
    for (const auto& sm : m.sub_meshes)
    {
        for (std::size_t i = 0; i < sm->vertex_count(); ++i)
        {
            float v[3] = {};
            sm->get_position(i, v);
            sm->get_normal(i, v);
            sm->get_texcoord(i, v);
            sink += v[0];
        }
        for (const mesh_strip& strip : sm->strips)
            sink += static_cast<float>(strip.indices.size()) + (strip.parent == sm.get() ? 0.0f : 1.0f);
    }
    for (const mesh_info_record& r : m.info_records)
        sink += static_cast<float>(r.rnst_index()) + static_cast<float>(r.vertex_format());
    for (const mesh_txst_record& r : m.txst_records)
        sink += static_cast<float>(r.texture_index());
    volatile float keep = sink;
    (void)keep;
    return 0;
}
