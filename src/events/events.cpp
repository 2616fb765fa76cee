/*
 * Delivers plain events at once and turns GLFW mouse-button and key actions into the input kinds
 * an "input_event" carries.
 */
#include "events/events.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace zveditor
{
void send_event(event_receiver* receiver, const std::string& name)
{
    event e(name);
    receiver->on_event(e);
}

bool mouse_button_kind(int button, int action, input_kind& out_kind)
{
    // Any action other than GLFW_RELEASE counts as a press, so a value outside the two still gives
    // a press kind.
    const bool pressed = action != GLFW_RELEASE;
    switch (button)
    {
    case GLFW_MOUSE_BUTTON_LEFT:
        out_kind = pressed ? input_kind::left_press : input_kind::left_release;
        return true;
    case GLFW_MOUSE_BUTTON_MIDDLE:
        out_kind = pressed ? input_kind::middle_press : input_kind::middle_release;
        return true;
    case GLFW_MOUSE_BUTTON_RIGHT:
        out_kind = pressed ? input_kind::right_press : input_kind::right_release;
        return true;
    // Other buttons, such as GLFW_MOUSE_BUTTON_4, leave out_kind untouched.
    default:
        return false;
    }
}

input_kind key_kind(int action)
{
    return action == GLFW_RELEASE ? input_kind::key_release : input_kind::key_press;
}
}  // namespace zveditor
