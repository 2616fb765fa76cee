#pragma once
// The base of every panel: one GUI window (or, for the main menu bar, none) that receives every event
// the application passes on and draws its contents once per frame. The base turns the plain options
// below into window flags, applies one-shot size and position requests, tells the panel itself
// "opened" and "closed" when `open` changes, and brackets draw() with the GUI's Begin and End.
//
// Depends only on events and Dear ImGui, so the application can hold panels without knowing any.
// Main thread only.
#include "events/events.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zveditor
{
class application;

class ui_panel : public event_receiver
{
public:
    ui_panel() = default;
    ~ui_panel() override = default;
    ui_panel(const ui_panel&) = delete;
    ui_panel& operator=(const ui_panel&) = delete;

    void on_event(event& e) override = 0;
    // Called once by application::add_panel right after the owner is set.
    virtual void on_attach() {}
    // The panel's contents, inside its window.
    virtual void draw() = 0;

    // Once per frame, in registration order, between the GUI frame's start and end.
    void show();

    // Applied at the next show while open.
    void request_size(float width, float height);
    void request_position(float x, float y);

    // The flags this panel's window is begun with: `window_flags` (ImGuiWindowFlags_ values) when
    // not 0, else derived from the options. Borders have no flag in this toolkit (a style setting).
    int flags() const;

    std::vector<ui_panel*> children;      // shown inside this window before draw(); not owned
    std::string title;                    // the GUI window's title and identity
    bool open = true;
    bool open_announced = false;
    std::array<float, 2> requested_size{};
    std::array<float, 2> window_size{};   // read back at every show
    bool size_pending = false;
    std::array<float, 2> requested_pos{};
    std::array<float, 2> window_pos{};    // read back at every show
    bool pos_pending = false;
    float bg_alpha = 1.0f;
    bool resizable = true;
    bool movable = true;
    bool title_bar = true;
    bool closable = true;
    bool collapsible = false;
    bool has_window = true;               // false only for the main menu bar
    int window_flags = 0;                 // 0: derive from the options
    ui_panel* parent = nullptr;           // when set, shown as a child region; not owned
    application* owner = nullptr;         // not owned; set by application::add_panel
};
}  // namespace zveditor
