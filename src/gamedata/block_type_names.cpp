/*
 * Maps block names to block types, where a type is a name's index in the 116-entry table defined
 * here. It also answers two questions about a type: whether its payload holds child blocks, and
 * what text names it in a log. Lookup by name goes through a hash map built from the table on its
 * first use.
 */
#include "gamedata/block_type_names.h"

#include <unordered_map>

// Indices follow the order of this list and must agree with the header's constants, for example
// VERSION at 111. Moving an entry changes the type of every block with that name and of every name
// after it.
const std::array<std::string, block_type_count> block_type_names = {
    "ACTOR", "PATH", "NAVDATA", "NAVNODES", "NAVLINKS", "NAVLINK", "NAVNODE", "NODES", "NODE", "ID",
    "POS", "ROT", "SCALE", "NAME", "ACTOR_VARIABLES", "LINK", "CAUSE", "EVENT", "PATHID", "ACTOR_CODE",
    "ACTOR_MESH_AXIS", "ACTOR_MESH_BOUNDS", "ACTOR_PROPERTIES", "LINK_LISTS", "ACTOR_TEXTURE_SET", "GRND_Y",
    "MODES", "ACTOR_MESH", "ACTORINSTANCES", "PRECACHEFILE", "AFFECTSTARGET", "TIMETOREACHMAXSTRENGTH",
    "TIMETOTURNOFF", "HIDE", "HOLD", "GAGROUPNAME", "GAMINNUMBERS", "GAGROUPATTACK", "SXZANGLE",
    "SOUNDRADIUS", "CLOSERANGEDIST", "MEDIUMRANGEDIST", "AU_A", "AU_B", "AU_C", "AU_D", "HEALTH",
    "MAXHEALTH", "TURNON", "TYPE", "COUNTERS", "ONLYPTARGET", "SPAWNACTOR1CHANCE", "CLOSERANGECHANCE",
    "IGNOREPLAYER", "PROVOKEONLY", "FDMULT", "COLLIDES", "IGNORES", "TOUCHES", "LIGHTCOLOR",
    "LIGHTINTENSITY", "FRICTION", "SPINX", "SPINY", "SPINZ", "A_NDD", "A_MDD", "A_SON", "A_FL", "C_B",
    "F_B", "F_C", "F_F", "F_T", "F_ED", "SMTYPE", "LEASHRADIUS", "LDSOUND", "MDSOUND", "HDSOUND",
    "SIGHTRADIUS", "SYANGLE", "ATTACKRESETTIME", "USEHEADTRACKING", "INITIALSTATE", "TURNINGSPEED",
    "FLAPBEHAVIOR", "UPGRADE1SLOT0", "UPGRADE2SLOT0", "WEAPONSLOT0", "WEAPONSLOT1", "WEAPONSLOT2",
    "WEAPONSLOT3", "WEAPONSLOT4", "WEAPONSLOT5", "WEAPONSLOT6", "WEAPONSLOT7", "STARTSOFFWITHWEAPON0",
    "STARTSOFFWITHWEAPON1", "STARTSOFFWITHWEAPON2", "STARTSOFFWITHWEAPON3", "STARTSOFFWITHWEAPON4",
    "STARTSOFFWITHWEAPON5", "STARTSOFFWITHWEAPON6", "STARTSOFFWITHWEAPON7", "ALWAYSRUN", "DEFTRANSBLEND",
    "DUMMIES", "DEFT", "COLS", "VERSION", "HOTPS", "TRNS", "LINK", "LINKS",
};

std::int32_t block_type_from_name(const std::string& name)
{
    // Built once from the table, keeping the first index of a name that appears twice ("LINK").
    static const std::unordered_map<std::string, std::int32_t> index = [] {
        std::unordered_map<std::string, std::int32_t> m;
        for (std::int32_t i = 0; i < block_type_count; ++i)
            m.emplace(block_type_names[static_cast<std::size_t>(i)], i);
        return m;
    }();
    // The comparison is exact, so "actor" in lower case is not found.
    const auto found = index.find(name);
    // A name that is absent gives block_type_none; "LINK" gives 15, its first position.
    return found == index.end() ? block_type_none : found->second;
}

bool is_container_block_type(std::int32_t t)
{
    // Types 0 to 8 run from ACTOR to NODE in the table; 14, 16 and 17 are ACTOR_VARIABLES, CAUSE
    // and EVENT.
    return (t >= 0 && t <= 8) || t == 14 || t == 16 || t == 17;
}

const char* block_type_display_name(std::int32_t t)
{
    if (t >= 0 && t <= 8)
        return block_type_names[static_cast<std::size_t>(t)].c_str();
    switch (t)
    {
    case 14: return "ACTOR_VARIABLES";
    // For 16 and 17 the printed text is not the table name: CAUSE prints as ACTOR_CAUSE and EVENT
    // as ACTOR_EVENT.
    case 16: return "ACTOR_CAUSE";
    case 17: return "ACTOR_EVENT";
    default: return "unknown type";
    }
}
