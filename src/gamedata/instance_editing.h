#pragma once
// The three operations that change which actors an instances file places. Each keeps the top-level
// ACTOR blocks and the instances paired through block_index. Changes stay in memory until the level
// is saved. With no file nothing happens and the results are null.
#include <cstdint>

class actor_definition;
class actor_instance;
class actor_instances_file;

// A new placement of `definition` at the origin, unrotated, unit scale, named after its file.
actor_instance* create_actor_instance(actor_instances_file* file, actor_definition* definition);
// A copy of the placement with a new id; null when no ACTOR block stores the instance's id.
actor_instance* duplicate_actor_instance(actor_instances_file* file, actor_instance* instance);
// Removes the instance paired with the block at `block_index`, and the block.
void delete_actor_instance(actor_instances_file* file, std::int32_t block_index);
