// application::on_event: the names the application acts on, in the order they are compared, then
// the dispatch of every event to the panels and last to the window.
#include "app/application.h"

#include "core/background_tasks.h"
#include "app/window.h"
#include "gamedata/actor_definition.h"
#include "gamedata/actor_instances.h"
#include "gamedata/instance_editing.h"
#include "log/log.h"
#include "render/camera.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "panel/ui_panel.h"

#include <memory>

namespace zveditor
{
namespace
{
constexpr std::int16_t key_p = 80;  // freezes or frees the culling frustum
constexpr std::int16_t key_o = 79;  // culling on or off

const char* true_false(bool value)
{
    return value ? "True" : "False";
}
}  // namespace

void application::on_event(event& e)
{
    const std::string& name = e.name;
    // A render object taken out of the level by "actor_deleted": the event carries it on to every
    // receiver, so it is freed only when this call returns.
    std::unique_ptr<render_actor> removed;
    if (name == event_names::load_level)
    {
        // Opened at the start of the next frame; a later request before then replaces this one.
        if (const auto* request = dynamic_cast<load_level_event*>(&e))
            pending_level = request->path;
    }
    else if (name == event_names::test_level)
    {
        test_level();
    }
    else if (name == event_names::input)
    {
        const auto* input = dynamic_cast<input_event*>(&e);
        if (input != nullptr && input->kind == input_kind::left_release)
        {
            // The preview leaves the picture; a placed actor comes with its selection's redraw.
            if (placement.preview() != nullptr)
                redraw = true;
            if (placement.preview() != nullptr && mouse_in_view)
                place_import();
            placement.end();
        }
        else if (input != nullptr && input->kind == input_kind::right_press)
        {
            if (placement.preview() != nullptr)
                redraw = true;
            placement.end();  // a placement in progress is cancelled
        }
        else if (input != nullptr && input->kind == input_kind::key_release && !text_field_has_keyboard())
        {
            // Typed into a text field, P and O are letters of it.
            if (input->key == key_p)
            {
                camera->frustum_updating = !camera->frustum_updating;
                log_message("Toggling frustum updating: %s", true_false(camera->frustum_updating));
            }
            else if (input->key == key_o)
            {
                culling = !culling;
                log_message("Toggling culling usage: %s", true_false(culling));
                redraw = true;  // what the culling lets through has changed
            }
        }
    }
    else if (name == event_names::define_av_type)
    {
        if (const auto* definition = dynamic_cast<set_actor_var_type_event*>(&e))
            set_actor_var_type(definition->name, definition->type);
    }
    else if (name == event_names::define_ab_type)
    {
        if (const auto* definition = dynamic_cast<set_actor_block_type_event*>(&e))
            set_actor_block_type(definition->name, definition->type);
    }
    else if (name == event_names::actor_added)
    {
        if (level != nullptr)
            level->add_actor();
        redraw = true;
    }
    else if (name == event_names::actor_deleted)
    {
        const auto* deleted = dynamic_cast<actor_deleted_event*>(&e);
        if (level != nullptr && deleted != nullptr)
            removed = level->remove_actor(deleted->actor);
        redraw = true;
    }
    else if (name == event_names::save_level)
    {
        if (level != nullptr && level->definition != nullptr)
        {
            actor_definition* definition = level->definition.get();
            const std::string path = config.game_data_path + "/" + definition->file_path;
            // A test run under way must not undo what this save writes.
            const bool saved = m_test_run.user_save(*definition, path);
            static_cast<void>(saved);  // a failed save has logged why; the editor goes on
        }
        else
        {
            log_message("No level loaded\n");
        }
    }
    else if (name == event_names::update_actor_cache)
    {
        if (!cache_task.running && !restore_task.running && start_actor_cache_update(catalogue.get(), config.editor_data_path))
        {
            cache_task.running = true;
            cache_task.progress = 0.0f;
        }
    }
    else if (name == event_names::restore_backups)
    {
        if (!cache_task.running && !restore_task.running && start_restore_backups(catalogue.get()))
        {
            restore_task.running = true;
            restore_task.progress = 0.0f;
        }
    }
    else if (name == event_names::actor_selection)
    {
        // The one selection: a deselection leaves nothing selected; the sender follows it with the
        // new selection when there is one.
        if (const auto* selection = dynamic_cast<actor_selection_event*>(&e))
            selected_ids = selection->deselect ? actor_ids{}
                                               : actor_ids{selection->actor_index, selection->sub1, selection->sub2};
        redraw = true;
    }
    else if (name == event_names::level_unloaded || name == event_names::level_loaded)
    {
        selected_ids = actor_ids{};  // the selection belonged to the level that went
    }
    else if (name == event_names::begin_actor_import)
    {
        if (const auto* import = dynamic_cast<import_actor_begin_event*>(&e))
            placement.begin(import->actor);
    }

    // A panel may register further panels while it handles the event, so the end is read each time.
    for (std::size_t i = 0; i < panels.size(); ++i)
        panels[i]->on_event(e);
    if (window != nullptr)
        window->on_event(e);
}

void application::place_import()
{
    render_actor* placed = placement.place_import(level.get());
    if (placed == nullptr)
        return;
    actor_selection_event selection(level.get(), placed, nullptr, placed->index, -1, -1, false);
    on_event(selection);
}
}  // namespace zveditor
