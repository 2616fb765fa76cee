/*
 * Builds the sample game data and hands every file to a set_writer: textures first, then meshes,
 * then actor definition (ATR) files, and last the levels with their placement (ATI) files. Two
 * entry points share the helpers: write_default_set writes a fixed, varied set, and
 * write_scaled_set writes a generated one sized by the options. Definitions and levels append to
 * the sample_data_summary as they are written, and the whole write stops at the first false from
 * the writer. Placement files are assembled from nodes built by actor_block, patrol_path and
 * navigation.
 */
#include "sample_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

namespace sample
{
namespace
{
namespace fs = std::filesystem;

// A placement's pose; actor_block writes each array as a three-float POS, ROT or SCALE leaf.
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
    // Written as a single byte; the default -1 leaves PATHID out.
    int path_id = -1;          // a PATHID child when 0 or more
    // Ranges over 0 to 5: 1 reorders the children, 2 adds LINK_LISTS, 3 forces a two-byte ID, 4
    // and 5 change the ACTOR header type, and 0 is the plain form.
    int layout = 0;            // which child order and header types to use
};

// Writes the ID in one byte unless wide is asked for or the ID exceeds 255, and switches the
// header type from 0x45 to 0x46 at 384. Worked cases: 12 gives one byte and 0x45, 12 with wide
// gives two bytes and 0x45, 300 gives two bytes and 0x45, and 400 gives two bytes and 0x46.
node id_block(std::uint32_t id, bool wide)
{
    bytes b;
    if (wide || id > 255)
        put_u16(b, id);
    else
        put_u8(b, id);
    return leaf_node(id >= 384 ? 0x46 : 0x45, "ID", b);
}

// Builds the ACTOR container for one placement, named by the stored ATR path, with optional
// VARIABLES, PATHID and LINK_LISTS children after the five fixed ones.
node actor_block(const placement& p)
{
    std::vector<node> c;
    node id = id_block(p.id, p.layout == 3);
    node name = leaf_node(0x4B, "NAME", c_string(p.name));
    node pos = leaf_node(0x4A, "POS", floats({p.t.position[0], p.t.position[1], p.t.position[2]}));
    node rot = leaf_node(0x4A, "ROT", floats({p.t.rotation[0], p.t.rotation[1], p.t.rotation[2]}));
    node scale = leaf_node(0x4A, "SCALE", floats({p.t.scale[0], p.t.scale[1], p.t.scale[2]}));
    if (p.layout == 1)
    {
        // Any child order is allowed; the editor must not depend on the usual one.
        c = {name, scale, id, rot, pos};
    }
    else
    {
        c = {id, name, pos, rot, scale};
    }
    // Keyed on has_variables, not on locals being empty, so an empty VARIABLES block can still be
    // written.
    if (p.has_variables)
        c.push_back(variables_block(p.locals));
    if (p.path_id >= 0)
        c.push_back(leaf_node(0x43, "PATHID", bytes{static_cast<std::uint8_t>(p.path_id)}));
    if (p.layout == 2)
        c.push_back(leaf_node(0x4D, "LINK_LISTS", bytes{0, 0, 0, 0}));  // not interpreted by the editor
    // Layout 4 gives 0xC2, layout 5 gives 0x81, and all others give 0x82.
    const std::uint8_t header_type = p.layout == 4 ? 0xC2 : (p.layout == 5 ? 0x81 : 0x82);
    return named_container_node(header_type, "ACTOR", p.atr_stored, std::move(c));
}

// One actor definition to write; default_actors and write_scaled_set fill these in, and
// write_definition turns each into an ATR file.
struct actor_plan
{
    std::string disk_path;
    std::string code;
    // In the scaled set the ground is mesh 0, so bench actors use i + 1.
    int mesh = -1;           // index into the mesh list; -1 none
    int variables = 0;       // which set of global variables
    std::string nested_ati;  // disk path of an ATI file of its own, or empty
    // Also sets the half-width of ACTOR_MESH_BOUNDS through mesh_children.
    float radius = 1.0f;     // rough size, for spreading placements
};

struct mesh_plan
{
    std::string disk_path;
    mesh_model model;
};

// Returns the six variables every definition shares, with values varied by index, then those of
// the chosen set, then a HIDE flag. For index 12: TYPE is 12 % 7 = 5, HEALTH is 50 + 10 * 3 = 80,
// and GAGROUPNAME is Group_C, since 12 % 5 = 2.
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
    // Sets 1 to 3 add their own variables; 0 and any other value fall to the FRICTION default.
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
    // Built field by field because it needs header type 0x03, with a one-byte zero payload.
    node hide;
    hide.header_type = 0x03;  // the oldest header form: size in byte 0
    hide.name = "HIDE";
    hide.data = {0};
    v.push_back(hide);
    return v;
}

// Lays out a definition as VERSION 7, ACTOR_CODE, the caller's extra children, VARIABLES and
// ACTOR_PROPERTIES, in that order, under an ACTOR container named by the file's own stored path.
// Actor definitions pass header type 0x82 and levels pass 0xC2.
node definition_root(const std::string& stored_self, const std::string& code, const std::vector<node>& extra,
                     std::vector<node> variables, std::uint8_t header_type)
{
    bytes version;
    put_u32(version, 7);
    std::vector<node> c = {leaf_node(0x44, "VERSION", version), leaf_node(0x4B, "ACTOR_CODE", c_string(code))};
    c.insert(c.end(), extra.begin(), extra.end());
    c.push_back(variables_block(std::move(variables)));
    c.push_back(leaf_node(0x45, "ACTOR_PROPERTIES", bytes{1, 0, 0, 0, 2, 0}));
    return named_container_node(header_type, "ACTOR", stored_self, std::move(c));
}

std::vector<node> mesh_children(const std::string& mesh_stored, std::array<float, 3> axis, float radius)
{
    return {leaf_node(0x4C, "ACTOR_MESH", counted_path(mesh_stored)),
            leaf_node(0x4A, "ACTOR_MESH_AXIS", floats({axis[0], axis[1], axis[2]})),
            leaf_node(0x4D, "ACTOR_MESH_BOUNDS", floats({-radius, 0.0f, -radius, radius, 2.0f * radius, radius}))};
}

// Two sine terms whose amplitudes sum to 3.3, so the valley floor stays within 3.3 units of zero.
float valley_height(float x, float z)
{
    return 2.5f * std::sin(x * 0.09f) * std::cos(z * 0.11f) + 0.8f * std::sin((x + z) * 0.23f);
}

// Bounded by 1.5 + 0.7, so the dunes stay within 2.2 units of zero.
float dune_height(float x, float z)
{
    return 1.5f * std::sin(x * 0.15f + 1.0f) + 0.7f * std::cos(z * 0.2f);
}

// Used by levels that stand on a flat floor; placements there get height 0.
float flat_height(float, float)
{
    return 0.0f;
}

// Builds a one-part, one-texture mesh whose part indexes texture 0; add_ground receives a quarter
// of the extent as its fourth argument, which is 12 for the valley's 48.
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

// Holds the texture plans in texture_id order.
struct texture_set
{
    std::vector<texture_plan> plans;
    // Swaps the disk path's extension for the plan's stored_ext and passes variant on to
    // stored_path; callers use several variants for one texture, such as wood with 0, 1 and 2.
    std::string stored(std::size_t i, std::size_t variant) const
    {
        return stored_path(with_extension(plans[i].disk_path, plans[i].stored_ext), variant);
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

// Indices into default_textures' list; reordering either one breaks the other.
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

// Builds the meshes in mesh_id order, each listing its textures by stored path; the last three are
// level grounds.
std::vector<mesh_plan> default_meshes(const texture_set& tx)
{
    std::vector<mesh_plan> meshes;

    {  // crate: plain vertices, one strip list of joined faces
        mesh_model m;
        m.textures = {tx.stored(tex_wood, 0)};
        part p;
        p.name = "crate";
        p.texture = 0;
        // Each box strip is joined into the part's single index list rather than kept as a strip.
        for (const index_list& s : add_box(p, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0.0f))
            join_strip(p.list, s);
        m.parts.push_back(std::move(p));
        meshes.push_back({"data/Meshes/Props/Crate.msh", std::move(m)});
    }
    {  // barrel: extended vertices, strips textured through MTRL
        mesh_model m;
        m.textures = {tx.stored(tex_wood, 1), tx.stored(tex_metal, 1)};
        // One texture per strip, indexing m.textures: 0 is wood and 1 is metal.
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
        // Only the first strip of each cylinder is kept for the canopy.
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
        // Four legs, one box at each combination of x and z, all joined into the body's list.
        for (float x : {-0.25f, 0.25f})
            for (float z : {-0.4f, 0.4f})
                for (const index_list& s : add_box(body, {x, 0, z}, {0.08f, 0.45f, 0.08f}, 0.0f))
                    join_strip(body.list, s);
        part head;
        head.name = "head";
        head.texture = 0;
        // The head's sphere becomes its only strip, which strip_textures' single entry maps to
        // texture 0.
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
        // Entries pair with p.strips in push order: the first six strips pushed take metal (0) and
        // the next six take wood (1); the third box is joined into p.list instead.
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
    // Ground parameters: the valley uses extent 48 with 32 cells in format 3, the dunes extent 30
    // with 24 cells, and the boot-up floor extent 8 with 4 cells, the last two in format 0.
    meshes.push_back({"data/Meshes/Levels/Valley_Ground.msh",
                      ground_model(tx.stored(tex_grass, 0), 48.0f, 32, 3, valley_height)});
    meshes.push_back({"data/Meshes/Levels/Dunes_Ground.MSH",
                      ground_model(tx.stored(tex_sand, 1), 30.0f, 24, 0, dune_height)});
    meshes.push_back({"data/Meshes/Levels/BootUp_Floor.msh",
                      ground_model(tx.stored(tex_stone, 0), 8.0f, 4, 0, flat_height)});
    return meshes;
}

// Indices into default_meshes' result in push order, so mesh_valley is 8; actor_plan::mesh and the
// rock test in placements use these.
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

// Pads to two digits: numbered("Crate", 4) is Crate04, while 100 gives Crate100.
std::string numbered(const std::string& stem, std::size_t n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02zu", n);
    return stem + buffer;
}

// Lists 80 actors: 69 mesh props from six loops plus three mesh-less ones, all coded Actor, then
// eight more with other codes. Folder names vary in letter case.
std::vector<actor_plan> default_actors()
{
    std::vector<actor_plan> a;
    const char* extensions[] = {".atr", ".ATR", ".Atr"};
    auto add = [&](const std::string& folder, const std::string& name, const std::string& code, int mesh, int vars,
                   float radius) {
        // The extension cycles .atr, .ATR, .Atr by the list's size before the push, so the first
        // actor gets .atr and the second .ATR.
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
    // Set after add because the lambda always leaves nested_ati empty.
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

// Writes one ATR file: mesh children when the actor has a mesh, an ACTORINSTANCES link when it has
// its own ATI, then the global variables of its set. index picks path variants and the mesh axis
// height, 0.5 + 0.05 * (index % 7); index 10 gives 0.65.
bool write_definition(set_writer& out, const actor_plan& a, std::size_t index, const std::vector<mesh_plan>& meshes,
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
        extra.push_back(leaf_node(0x4C, "ACTORINSTANCES", counted_path(stored_path(a.nested_ati, index))));
    const node root = definition_root(stored_path(a.disk_path, index), a.code, extra,
                                      global_variables(a.variables, index), 0x82);
    // Recorded before the write, so a failing write still leaves its entry in the summary.
    summary.actors.push_back({a.disk_path, a.code, a.mesh >= 0, true});
    return out.file(a.disk_path, atr_file(root));
}

// Builds a level definition: mesh children only when a ground mesh is named, with the bounds
// half-width fixed at 48, then links to the ATI and to a .pcf file beside the ATR, and a variable
// block that holds a LINKS leaf of four zero bytes.
node level_root(const std::string& disk_path, const std::string& mesh_disk, const std::string& ati_disk,
                const std::string& title, std::size_t variant)
{
    std::vector<node> extra;
    if (!mesh_disk.empty())
        extra = mesh_children(stored_path(mesh_disk, variant), {0.0f, 0.0f, 0.0f}, 48.0f);
    extra.push_back(leaf_node(0x4C, "ACTORINSTANCES", counted_path(stored_path(ati_disk, variant))));
    extra.push_back(leaf_node(0x4C, "PRECACHEFILE", counted_path(stored_path(with_extension(disk_path, ".pcf"), variant))));
    bytes links;
    put_u32(links, 0);
    node link_table = leaf_node(0xE1, "LINKS", links);
    std::vector<node> variables = {colour_variable("LIGHTCOLOR", 0.55f, 0.6f, 0.7f), text_variable("GAGROUPNAME", title),
                                   link_table};
    return definition_root(stored_path(disk_path, variant), "Level", extra, std::move(variables), 0xC2);
}

// Uses the stem of the ATR path, so Crate04.ATR with n = 3 gives Crate04_3.
std::string instance_name(const actor_plan& a, std::size_t n)
{
    std::string stem = fs::path(a.disk_path).stem().string();
    return stem + "_" + std::to_string(n);
}

// Cycles through six cases by i % 6; for i = 9 the case is 3 and the group is Patrol_9. Case 2
// returns an empty list with out_has true, so an empty VARIABLES block is written, while case 4
// clears out_has so none is written.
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
    // Each point becomes a NODE with a running one-byte ID from 0 and its POS.
    std::vector<node> nodes;
    std::uint32_t k = 0;
    for (const auto& p : points)
    {
        std::vector<node> c = {leaf_node(0x45, "ID", bytes{static_cast<std::uint8_t>(k++)}),
                               leaf_node(0x4A, "POS", floats({p[0], p[1], p[2]}))};
        nodes.push_back(container_node(0x42, "NODE", std::move(c)));
    }
    // write_level passes 1 here, matching the PATHID that placements gives creatures when
    // with_path is set.
    std::vector<node> c = {leaf_node(0x45, "ID", bytes{id}), leaf_node(0x4B, "NAME", c_string(name)),
                           container_node(0x81, "NODES", std::move(nodes))};
    return named_container_node(0x82, "PATH", name, std::move(c));
}

// Wraps one NAVNODE per point, each holding only a POS, in NAVDATA and then NAVNODES.
node navigation(const std::vector<std::array<float, 3>>& points)
{
    std::vector<node> nav;
    for (const auto& p : points)
        nav.push_back(container_node(0x42, "NAVNODE", {leaf_node(0x4A, "POS", floats({p[0], p[1], p[2]}))}));
    return container_node(0x81, "NAVDATA", {container_node(0x81, "NAVNODES", std::move(nav))});
}

struct level_plan
{
    std::string disk_path;
    std::string ati_disk;
    std::string mesh_disk;
    std::string title;
    std::vector<std::size_t> actors;  // indices into the actor list, one per placement
    float extent;
    // Gives each placement its Y from its X and Z.
    height_field height;
    // Adds the patrol path and navigation data, and PATHIDs for creatures.
    bool with_path;
};

// Returns one ACTOR block per entry in plan.actors, in order, with the layout cycling through all
// six forms by index.
std::vector<node> placements(const level_plan& plan, const std::vector<actor_plan>& actors, std::uint32_t seed)
{
    random_source random(seed);
    std::vector<node> blocks;
    const std::size_t count = plan.actors.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const actor_plan& a = actors[plan.actors[i]];
        // A sunflower spiral spreads any number of placements evenly over the ground.
        const float r = plan.extent * 0.9f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(count));
        // Steps by the golden angle in radians, about 137.5 degrees, so successive points never
        // line up in rows.
        const float angle = static_cast<float>(i) * 2.39996323f;
        const float x = r * std::cos(angle) + random.range(-1.0f, 1.0f);
        const float z = r * std::sin(angle) + random.range(-1.0f, 1.0f);

        placement p;
        // Most placements use the path form of the actor's own file, some another letter case, and
        // one the "/\" form of a path without a drive.
        p.atr_stored = stored_path(a.disk_path, i % 2 == 0 ? plan.actors[i] : i);
        // Only levels with at least eight placements reach this case.
        if (i == 7)
            p.atr_stored = "/" + p.atr_stored.substr(2);
        // i = 0 gives 1 and i = 65534 gives 65535, so the ID never reaches 0 or exceeds 16 bits.
        p.id = static_cast<std::uint32_t>(i % 65535 + 1);  // IDs are 16 bits in the file
        // For 30 placements these land at i = 15 (300) and i = 29 (400); levels of three or fewer
        // placements keep plain IDs.
        if (i == count / 2 && count > 3)
            p.id = 300;  // two bytes, still header type 0x45
        if (i + 1 == count && count > 3)
            p.id = 400;  // two bytes and header type 0x46
        p.name = instance_name(a, i + 1);
        if (i == 5)
            p.name = "A_placement_whose_name_runs_on_well_beyond_what_the_sidebar_shows_in_one_line";
        // The braced list below is evaluated left to right, so random draws come in a fixed order;
        // a tilted rock takes two extra draws, which shifts every value after it.
        const float s = random.range(0.6f, 1.8f);
        // Every ninth placement, starting at i = 4, has its height scale halved.
        const bool squashed = i % 9 == 4;
        const bool tilted = a.mesh == mesh_rock;
        p.t = {{x, plan.height(x, z), z},
               {tilted ? random.range(-25.0f, 25.0f) : 0.0f, random.range(0.0f, 360.0f), tilted ? random.range(-25.0f, 25.0f) : 0.0f},
               {s, squashed ? s * 0.5f : s, s}};
        // Lights are lifted four units above the ground height.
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

// Writes the level's ATI and then its ATR; the && skips the ATR when the ATI write fails. The
// variant seeds the placement jitter as variant + 17 and picks path variants. The summary counts
// placements only, not the path or navigation blocks.
bool write_level(set_writer& out, const level_plan& plan, const std::vector<actor_plan>& actors, std::size_t variant,
                 sample_data_summary& summary)
{
    std::vector<node> blocks = placements(plan, actors, static_cast<std::uint32_t>(variant + 17));
    // Only levels with more than 12 placements get the path, so the insert at 12 stays in range.
    if (plan.with_path && blocks.size() > 12)
    {
        std::vector<std::array<float, 3>> route;
        for (int k = 0; k < 5; ++k)
        {
            // Five points 72 degrees apart on a circle of radius 20, raised to the ground;
            // navigation reuses points 0, 2 and 4.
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
std::vector<std::size_t> pick_actors(const std::vector<actor_plan>& actors, std::size_t count, std::size_t stride,
                                     std::size_t start)
{
    // Needs a non-empty actor list, since k is taken modulo its size. With count 30, stride 7 and
    // start 3 over 80 actors, the picks run 3, 10, …, 73, and then 80 wraps to 0.
    std::vector<std::size_t> picked;
    std::size_t k = start;
    while (picked.size() < count)
    {
        picked.push_back(k % actors.size());
        k += stride;
    }
    return picked;
}

// Matches the stem exactly, ignoring the extension but not letter case, and falls back to index 0
// when nothing matches.
std::size_t find_actor(const std::vector<actor_plan>& actors, const std::string& stem)
{
    for (std::size_t i = 0; i < actors.size(); ++i)
    {
        if (fs::path(actors[i].disk_path).stem().string() == stem)
            return i;
    }
    return 0;
}
}  // namespace

// Writes nine textures with ids from 1, then the meshes, the 80 actor definitions, RockCircle's
// nested ATI, one definition with a bad header, and last four levels whose variants are their
// indices.
bool write_default_set(set_writer& out, sample_data_summary& summary)
{
    const texture_set textures = default_textures();
    for (std::size_t i = 0; i < textures.plans.size(); ++i)
    {
        if (!out.texture(textures.plans[i], static_cast<std::uint32_t>(i + 1)))
            return false;
    }
    const std::vector<mesh_plan> meshes = default_meshes(textures);
    for (const mesh_plan& m : meshes)
    {
        if (!out.mesh(m.disk_path, m.model))
            return false;
    }

    const std::vector<actor_plan> actors = default_actors();
    for (std::size_t i = 0; i < actors.size(); ++i)
    {
        if (!write_definition(out, actors[i], i, meshes, summary))
            return false;
    }

    // A definition that places further actors through an ATI file of its own.
    {
        // RockCircle's ATI places Rock01 to Rock05 on a circle of radius 2, each turned 72 degrees
        // further, with the default layout 0 and no PATHID.
        const actor_plan& circle = actors[find_actor(actors, "RockCircle")];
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
        // Overwrites bytes 1 to 3 of the finished file, so atr_file must produce at least four
        // bytes.
        content[1] = 'A';
        content[2] = 'T';
        content[3] = 'R';
        // Recorded with an empty code and both flags false.
        summary.actors.push_back({broken, "", false, false});
        if (!out.file(broken, content))
            return false;
    }

    // The valley places thirty actors, every kind of thing among them at least once.
    std::vector<std::size_t> valley_actors = pick_actors(actors, 30, 7, 3);
    // The seven showcase actors replace picks 2, 6, …, 26, which all fall inside the 30.
    const char* showcase[] = {"Strider01", "HealthGem", "OmniLight", "TriggerBox", "RockCircle", "Sword", "PineTree03"};
    for (std::size_t k = 0; k < std::size(showcase); ++k)
        valley_actors[2 + 4 * k] = find_actor(actors, showcase[k]);

    std::vector<level_plan> levels;
    // Only the valley has with_path, and with 30 placements it is the one level large enough for
    // the path.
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
    // No actors and no mesh: placements runs no iterations, and level_root writes no mesh
    // children.
    levels.push_back({"data/levels/Sample_Empty/EmptyRoom.Atr", "data/levels/Sample_Empty/EmptyRoom.ati", "", "Empty room",
                      {}, 8.0f, flat_height, false});
    // The index serves as the variant and so as the seed offset.
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        if (!write_level(out, levels[i], actors, i, summary))
            return false;
    }
    return true;
}

// Writes two textures, a ground sized to the instance count, one sphere mesh and one definition
// per bench actor, and one level placing the instances round-robin.
bool write_scaled_set(set_writer& out, const sample_data_options& options, sample_data_summary& summary)
{
    const texture_set textures = {{
        {"data/Textures/Nature/Grass.dds", ".tga", {{70, 140, 50}}, 0},
        {"data/Textures/Ruins/Stone.dds", ".tga", {{150, 150, 145}}, 2},
    }};
    for (std::size_t i = 0; i < textures.plans.size(); ++i)
    {
        if (!out.texture(textures.plans[i], static_cast<std::uint32_t>(i + 1)))
            return false;
    }

    // The placements stand on a square of about three units per actor.
    const float extent = std::max(16.0f, 1.6f * std::sqrt(static_cast<float>(options.instances)) + 4.0f);
    std::vector<mesh_plan> meshes;
    meshes.push_back({"data/Meshes/Levels/Benchmark_Ground.msh", ground_model(textures.stored(0, 0), extent, 32, 3, valley_height)});

    std::vector<actor_plan> actors;
    // A near-square grid for V vertices: V = 1000 gives 32 columns and (1000 + 31) / 32 = 32 rows;
    // the max calls below keep both at least 2.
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
        // Even-numbered actors get format 0 and odd ones format 3.
        p.format = i % 2 == 0 ? 0 : 3;
        p.texture = 0;
        p.list = add_sphere(p, {0, 0.8f, 0}, 0.8f, std::max<std::size_t>(rows, 2), std::max<std::size_t>(columns, 2), 0.2f,
                            static_cast<std::uint32_t>(i), options.vertices);
        m.parts.push_back(std::move(p));
        meshes.push_back({std::string("data/Meshes/Bench/") + name + ".msh", std::move(m)});
        // Mesh index i + 1 skips the ground at meshes[0].
        actors.push_back({std::string("data/actors/Bench/") + name + ".atr", "Actor", static_cast<int>(i + 1), 0, "", 0.8f});
    }
    for (const mesh_plan& m : meshes)
    {
        if (!out.mesh(m.disk_path, m.model))
            return false;
    }
    for (std::size_t i = 0; i < actors.size(); ++i)
    {
        if (!write_definition(out, actors[i], i, meshes, summary))
            return false;
    }
    // Assigns actors round-robin, so each is placed about instances / actors times; the modulo
    // needs at least one actor.
    std::vector<std::size_t> picked(options.instances);
    for (std::size_t i = 0; i < picked.size(); ++i)
        picked[i] = i % actors.size();
    const level_plan plan = {"data/levels/Benchmark/Benchmark.atr", "data/levels/Benchmark/Benchmark.ati",
                             meshes[0].disk_path, "Benchmark", picked, extent, valley_height, false};
    // Variant 0, so the placement seed is 17.
    return write_level(out, plan, actors, 0, summary);
}
}  // namespace sample
