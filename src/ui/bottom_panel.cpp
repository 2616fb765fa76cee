#include "ui/bottom_panel.h"

#include "core/actor_categories.h"
#include "app/application.h"
#include "core/catalogue.h"
#include "app/window.h"
#include "gamedata/actor_definition.h"
#include "log/log.h"
#include "render/framebuffer.h"
#include "render/preview_camera.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/render_actor.h"

#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cstdint>
#include <cstdio>

namespace zveditor
{
namespace
{
constexpr int panel_flags = ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove |
                            ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoTitleBar;
constexpr float category_column_width = 320.0f;
constexpr float header_height = 20.0f;
constexpr float tile_gap = 5.0f;
constexpr float scrollbar_room = 15.0f;  // below the tiles, for the tile row's scrollbar
constexpr vector4 tile_background = {0.5f, 0.5f, 0.5f, 0.2f};
constexpr const char* no_actors_text = "No actors in category";

std::string header_id(const std::string& category)
{
    return "##" + category + "_hdr";
}

// Carries the category's name, so that each category keeps its own scroll position.
std::string tile_area_id(const std::string& category)
{
    return "##" + category + "ap_view_child";
}
}  // namespace

bottom_panel::bottom_panel()
{
    title = "LowerPanel";
    closable = false;
    window_flags = panel_flags;
}

bottom_panel::~bottom_panel()
{
    lists.clear();
    delete preview_framebuffer;
    preview_framebuffer = nullptr;
    for (texture*& tile : preview_textures)
    {
        delete tile;
        tile = nullptr;
    }
    preview_textures.clear();
    delete preview_shader;
    preview_shader = nullptr;
}

void bottom_panel::request_geometry()
{
    const std::array<float, 2> size = owner->window->get_size(false);
    const float height = size[1] - (size[1] * 0.7f + 20.0f);
    request_size(size[0] * 0.8f, height);
    request_position(0.0f, size[1] - height);
}

void bottom_panel::on_attach()
{
    request_geometry();
    load_actor_cache();
    preview_framebuffer = new framebuffer(1, 1, true);
    preview_shader = new shader(owner->config.editor_data_path);
    // The browser works on with whatever the load left; the shader has logged a missing file.
    (void)preview_shader->load("shaders/preview.vsh", "shaders/preview.fsh");
}

void bottom_panel::on_event(event& e)
{
    if (e.name == event_names::window_resize)
    {
        request_geometry();
    }
    else if (e.name == event_names::actor_caching_completed)
    {
        load_actor_cache(true);
    }
    else if (e.name == event_names::backup_restore_completed)
    {
        // The restored files may differ from the definitions the previews were built from.
        lists.drop_previews();
    }
    else if (e.name == event_names::input)
    {
        if (static_cast<input_event&>(e).kind == input_kind::left_release)
            dragged_actor.reset();
    }
}

void bottom_panel::end_import()
{
    dragged_actor.reset();
    if (owner != nullptr && owner->placement.preview() != nullptr)
    {
        // The application knows only "begin_actor_import" for its import preview; beginning the
        // import of nothing ends the one being placed.
        import_actor_begin_event none(nullptr);
        owner->on_event(none);
    }
}

void bottom_panel::load_actor_cache(bool just_built)
{
    // A new list may no longer hold the actor being imported: its import ends with the old list.
    end_import();
    lists.load(owner->config.editor_data_path + "/actor_cache.bin", owner, just_built);
}

void bottom_panel::draw()
{
    // Dear ImGui's own tab bar; it spans the panel's width (it takes no size) and shows the first tab
    // until the user selects another.
    if (!ImGui::BeginTabBar("##lower_panel_tabs"))
        return;
    if (ImGui::BeginTabItem("Import Actors"))
    {
        ImGui::BeginChild("##actor_view", ImVec2(0.0f, 0.0f), false, 0);
        draw_actor_browser();
        ImGui::EndChild();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Logs"))
    {
        draw_log();
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

void bottom_panel::build_previews()
{
    lists.build_previews(current_category, owner->catalogue->definitions(),
                         [this](std::shared_ptr<actor_definition> definition) {
                             ::mesh* mesh = definition->mesh.get();
                             return std::make_shared<render_actor>(&owner->scene, mesh, nullptr, std::move(definition));
                         });
}

void bottom_panel::draw_actor_browser()
{
    if (!lists.categories.empty())
        build_previews();

    if (dragged_actor != nullptr)
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);  // the four-way move arrows

    ImGui::BeginChild("##categories_hdr", ImVec2(category_column_width, header_height), true,
                      ImGuiWindowFlags_NoMove);
    ImGui::Text("Categories");
    ImGui::EndChild();
    ImGui::SameLine(category_column_width + 1.0f);
    ImGui::BeginChild(header_id(current_category).c_str(), ImVec2(0.0f, header_height), true,
                      ImGuiWindowFlags_NoMove);
    ImGui::Text("Actors");
    ImGui::EndChild();

    ImGui::BeginChild("##categories", ImVec2(category_column_width, 0.0f), true, 0);
    lists.draw_category_list(current_category);
    ImGui::EndChild();

    ImGui::SameLine(category_column_width + 1.0f);
    ImGui::BeginChild(tile_area_id(current_category).c_str(), ImVec2(0.0f, 0.0f), true,
                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysHorizontalScrollbar);
    if (lists.categories.empty())
    {
        // With no actors at all, the category list says so and there is nothing to wait for here.
        if (!lists.no_actors())
            ImGui::Text("Loading actors...");
    }
    else
    {
        const float tile = ImGui::GetWindowHeight() - scrollbar_room;
        preview_framebuffer->width = static_cast<int>(tile);
        preview_framebuffer->height = static_cast<int>(tile);
        if (lists.categories.count(current_category) == 0)
            ImGui::Text("%s", no_actors_text);
        else
            draw_tiles(tile);
    }
    ImGui::EndChild();
}

void bottom_panel::draw_tiles(float tile)
{
    std::vector<actor_item>& items = lists.categories[current_category];
    preview_shader->use();
    preview_renders = 0;
    const ImVec2 origin = ImGui::GetCursorPos();
    for (std::size_t j = 0; j < items.size(); ++j)
    {
        actor_item& item = items[j];
        const float x = static_cast<float>(j) * (tile + tile_gap);
        ImGui::PushID(static_cast<int>(j));
        if (item.preview)
        {
            while (preview_textures.size() <= j)
                preview_textures.push_back(new texture(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, false, nullptr));
            texture* picture = preview_textures[j];
            // Only a tile that shows in the scrolled row is rendered anew; the others are clipped
            // away, and a tile scrolled into view is rendered in the frame that shows it.
            const ImVec2 padding = ImGui::GetStyle().FramePadding;
            if (ImGui::IsRectVisible(ImVec2(tile + 2.0f * padding.x, tile + 2.0f * padding.y)))
            {
                preview_framebuffer->attachments.assign(1, picture);
                preview_framebuffer->bind();
                preview_framebuffer->clear(tile_background, 1.0f);
                draw_preview(*item.preview);
                ++preview_renders;
                owner->animating = true;  // the preview turns with the clock
            }
            const auto texture_id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture->id()));
            // Rows run bottom-up in GL: the texture coordinates turn the picture upright.
            if (ImGui::ImageButton(texture_id, ImVec2(tile, tile), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), -1,
                                   ImVec4(0.0f, 0.0f, 0.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f)))
            {
                dragged_actor = item.preview;
                import_actor_begin_event begin(item.preview);
                owner->on_event(begin);
            }
        }
        else
        {
            const float centre_x = x + tile / 2.0f;
            const float text_y = tile / 2.0f - 10.0f;
            if (!item.renderable)
            {
                ImGui::SetCursorPos(ImVec2(centre_x - 45.0f, text_y));
                ImGui::Text("Actor not renderable");
            }
            else if (item.failed)
            {
                ImGui::SetCursorPos(ImVec2(centre_x - 45.0f, text_y));
                ImGui::Text("Actor failed to load");
            }
            else
            {
                ImGui::SetCursorPos(ImVec2(centre_x - 20.0f, text_y));
                ImGui::Text("Loading...");
                owner->animating = true;  // its preview is built at the start of the next frame
            }
        }
        ImGui::SetCursorPos(ImVec2(x + 5.0f, origin.y + 2.0f));
        ImGui::Text("%s", actor_tile_label(item.path).c_str());
        ImGui::SetCursorPos(ImVec2(static_cast<float>(j + 1) * (tile + tile_gap), origin.y));
        ImGui::PopID();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void bottom_panel::draw_preview(render_actor& preview)
{
    const box6& box = preview.local_box;
    const matrix4 view = preview_view_matrix({box[0], box[1], box[2]}, {box[3], box[4], box[5]}, glfwGetTime());
    const matrix4 projection = preview_projection_matrix();
    preview.draw(*preview_shader, view, matrix_multiply(projection, view), true, nullptr);
}

void bottom_panel::draw_log()
{
    ImGui::BeginChild("#log_frame", ImVec2(0.0f, 0.0f), false, 0);
    // A copy taken under the log's lock: a thread that logs never waits for the GUI.
    // Follows by the running total of messages, not by the number kept: once the log holds all it
    // keeps, a new message pushes the oldest out and the number stays the same.
    std::size_t kept_total = 0;
    const std::vector<std::string> lines = get_logger()->recent_messages(kept_total);
    bool scroll = false;
    if (kept_total > shown_log_lines)
    {
        shown_log_lines = kept_total;
        scroll = true;
    }
    for (const std::string& line : lines)
        ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());  // "%" shows as logged
    if (scroll)
        ImGui::SetScrollHereY(0.5f);
    ImGui::EndChild();
}
}  // namespace zveditor
