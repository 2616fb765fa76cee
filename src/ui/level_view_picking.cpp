// The level view's picking, selection and context menu: the actor under the mouse is read back from
// the actor-ID colours that the scene pass wrote into colour attachment 1 of the scene framebuffer;
// clicks become selection events; a right press selects and opens the menu of the actor instance.
#include "ui/level_view.h"

#include "app/application.h"
#include "render/framebuffer.h"
#include "scene/level.h"
#include "scene/render_actor.h"
#include "scene/scene_context.h"

#include <GL/glew.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>

namespace zveditor
{
namespace
{
// The toolkit's own name for a window's context menu, which it opens under when given none.
constexpr const char* context_menu_id = "window_context";

render_actor* actor_at(const ::level* shown, std::int32_t index)
{
    if (shown == nullptr || index < 0 || static_cast<std::size_t>(index) >= shown->actors.size())
        return nullptr;
    return shown->actors[static_cast<std::size_t>(index)].get();
}


// Reads the actor ID that the last scene pass drew under `point` into the hovered fields.
void read_hovered_actor(level_view& view, const std::array<float, 2>& point)
{
    const std::array<int, 2> pixel = view.pixel_at(point);
    unsigned char rgb[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, view.owner->scene_framebuffer->fbo());
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(pixel[0], pixel[1], 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // The read binding stays on the scene framebuffer; the frame binds framebuffer 0 for the GUI.

    view.hovered_actor = decode_id_colour(rgb);
    view.hovered_sub1 = -1;
    view.hovered_sub2 = -1;
    if (actor_at(view.level(), view.hovered_actor) == nullptr)
        view.hovered_actor = -1;
}
}  // namespace

void level_view::update_hovered_actor()
{
    if (context_actor != -1)
        return;  // while the menu has a target, hovering pauses
    if (level() != nullptr && is_mouse_inside())
    {
        read_hovered_actor(*this, mouse);
    }
    else
    {
        hovered_actor = -1;
        hovered_sub1 = -1;
        hovered_sub2 = -1;
    }
}

void level_view::context_pick(const std::array<float, 2>& pointer)
{
    if (level() == nullptr || !is_picture_uncovered_at(pointer) || press_outside || owner->gizmo_busy)
        return;
    context_actor = -1;
    read_hovered_actor(*this, pointer);
    commit_selection();
    context_actor = owner->selected_ids.index;
}

void level_view::commit_selection()
{
    // The selection is the application's; the events carry the change to it and to every panel.
    const actor_ids selected = owner->selected_ids;
    if (selected.index != -1)
    {
        actor_selection_event deselect(level(), actor_at(level(), selected.index), nullptr, selected.index,
                                       selected.sub1, selected.sub2, true);
        owner->on_event(deselect);
    }
    if (hovered_actor != -1)
    {
        actor_selection_event select(level(), actor_at(level(), hovered_actor), nullptr, hovered_actor, hovered_sub1,
                                     hovered_sub2, false);
        owner->on_event(select);
    }
}

bool level_view::is_context_menu_hovered() const
{
    const ImGuiContext* gui = ImGui::GetCurrentContext();
    if (context_actor == -1 || gui == nullptr || gui->HoveredWindow == nullptr)
        return false;
    // Called inside this panel's window, so the menu's identity is the one the menu opens under.
    const ImGuiID menu = ImGui::GetID(context_menu_id);
    for (const ImGuiPopupData& popup : gui->OpenPopupStack)
        if (popup.PopupId == menu)
            return popup.Window != nullptr && gui->HoveredWindow->RootWindow == popup.Window;
    return false;
}

void level_view::draw_context_menu()
{
    if (context_actor == -1)
        return;
    render_actor* target = actor_at(level(), context_actor);
    if (target == nullptr || target->instance == nullptr)
    {
        // The level's own geometry (or an index the level no longer has) gets no menu, so nothing
        // would ever close it: let go of the target at once and let hovering follow the mouse.
        context_actor = -1;
        return;
    }

    if (ImGui::BeginPopupContextWindow(context_menu_id, ImGuiPopupFlags_MouseButtonRight))
    {
        ImGui::TextUnformatted("--Transform--");
        if (ImGui::MenuItem("Translate", nullptr, false, true))
            owner->set_gizmo_operation(gizmo_op::translate);
        if (ImGui::MenuItem("Scale", nullptr, false, true))
            owner->set_gizmo_operation(gizmo_op::scale);
        if (ImGui::MenuItem("Rotate", nullptr, false, true))
            owner->set_gizmo_operation(gizmo_op::rotate);
        ImGui::TextUnformatted("--Options--");
        // The menu's target is the selection: the right press that set it selected it.
        if (ImGui::MenuItem("Duplicate", nullptr, false, true))
        {
            // While the menu holds its target the hover pauses on the copy, so a click then
            // selects the copy again.
            if (const render_actor* copy = owner->duplicate_selected())
                hovered_actor = copy->index;
        }
        if (ImGui::MenuItem("Delete", nullptr, false, true))
        {
            owner->delete_selected();
            context_actor = -1;
            hovered_actor = -1;
        }
        ImGui::EndPopup();
        return;
    }

    // The popup is not open. Between the right press and its release it is not open yet (the
    // toolkit opens it on the release), so only once the button is up has the menu really closed:
    // then the target is released and hovering follows the mouse again.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Right))
        context_actor = -1;
}
}  // namespace zveditor
