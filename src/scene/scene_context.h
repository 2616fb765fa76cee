#pragma once
// What the level scene needs of its owner, gathered in one small record that the owner (the
// application) fills and hands to every level and render object it creates. The scene reads the
// selection and the gizmo operation through it and writes the selection when actors are added or
// removed; it never sees the application itself.
//
// The pointers to the selection and the gizmo operation point at the owner's own fields, so the
// owner's readers and writers (panels, events) and the scene share one value. Everything here is
// main thread only.
#include <cstdint>

class actor_definition_cache;
class camera;
class texture;
class texture_cache;

// A render object of the open level and two sub-indices; -1 = none.
struct actor_ids
{
    std::int32_t index = -1;
    std::int32_t sub1 = -1;
    std::int32_t sub2 = -1;
};

// The index of a render object that belongs to no level (an import preview). Actor IDs are 24-bit
// colours and the grey background decodes to 8421504, so every level holds fewer objects than this
// and the value never names one: a dragged preview can be neither selected nor highlighted.
constexpr std::int32_t no_render_index = 16777215;

// The colour an ID is drawn in: its three low bytes, each over 255 (not 256), so that an 8-bit
// target reads back the exact bytes.
inline void encode_id_colour(std::int64_t id, float out_rgb[3])
{
    out_rgb[0] = static_cast<float>(id & 255) / 255.0f;
    out_rgb[1] = static_cast<float>((id >> 8) & 255) / 255.0f;
    out_rgb[2] = static_cast<float>((id >> 16) & 255) / 255.0f;
}

// r + 256 g + 65536 b of a pixel read back from the actor-ID attachment. The caller compares it
// with the level's object count: anything not below it (the background gives 8421504) is none.
inline std::int32_t decode_id_colour(const unsigned char rgb[3])
{
    return static_cast<std::int32_t>(rgb[0]) + 256 * static_cast<std::int32_t>(rgb[1]) +
           65536 * static_cast<std::int32_t>(rgb[2]);
}

// What the transform gizmo on the selected actor does. The numbers are fixed (0 translate, 1 rotate,
// 2 scale): they are the gizmo operation's values in the application's shared state.
enum class gizmo_op : std::int32_t
{
    translate = 0,
    rotate = 1,
    scale = 2,
};

struct scene_context
{
    actor_ids* selected_ids = nullptr;              // not owned: the owner's selection
    const gizmo_op* gizmo_operation = nullptr;      // not owned: the owner's gizmo operation
    ::camera* camera = nullptr;                     // not owned: the camera the scene pass draws with;
                                                    // the gizmo takes its projection from it
    ::texture_cache* textures = nullptr;            // not owned: image path to texture
    texture* default_texture = nullptr;             // not owned: drawn where a mesh has no texture
    actor_definition_cache* definitions = nullptr;  // not owned: the catalogue's cache
};
