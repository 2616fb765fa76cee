#pragma once
// The sidebar's views of one value: the value editor of a display type, the raw view of a value
// without one (text preview, previews by size, "Raw Data" button), the type buttons, and the view of
// one leaf block in the block tree. Every editor works on the payload's bytes in place and writes only
// when the user changes the value; none reads or writes past the payload (a stored type that needs
// more bytes than the payload holds gets the raw view instead, see display_type.h).
//
// The memory editor and the type choices are reached through events sent to the context's receiver
// (value_context): in the editor the application, which acts on them and passes them to every panel.
// Nothing here needs the application, a window or GL. Main thread only, inside an ImGui window.
#include "config/configuration.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class block;

namespace zveditor
{
class event_receiver;

// What the value views reach of the editor: the display types chosen per name, and the receiver of
// the events they send. In the editor both are the application's (its maps and itself); it stores a
// chosen type before the type button returns, so every row drawn after it looks the type up anew.
struct value_context
{
    const display_type_maps& types;
    event_receiver& events;
};

struct value_editor_options
{
    bool read_only_string = false;  // "string" shows the payload's text instead of the edit buffer
    float check_box_width = 0.0f;   // a check box is indented by (width - 10) * 0.5 - 11
    std::string raw_data_label;     // label of the "Raw Data" button ("Raw Data##...")
    std::string title;              // title of the memory editor that button opens
};

// The value editor of `type` over [bytes, bytes + size) with the hidden label `label`. The caller has
// checked that the type fits the payload (choose_row_view). `owner` is the block the bytes belong to
// (its text-edit buffer serves "string").
void draw_value_editor(const value_context& values, const std::string& type, const std::string& label, std::uint8_t* bytes,
                       std::size_t size, block& owner, const value_editor_options& options);

// The left column of the raw view: text preview and previews by size (payloads of at most 64 bytes),
// then the "Raw Data" button labelled `label` that opens the memory editor titled `title`.
void draw_raw_view(const value_context& values, const std::string& prefix, const std::string& name, std::uint8_t* bytes,
                   std::size_t size, const std::string& label, const std::string& title);

// "use <type>" buttons; true when pressed, by which time the application has stored the choice.
bool block_type_button(const value_context& values, const std::string& type, const std::string& id, const std::string& name);
bool variable_type_button(const value_context& values, const std::string& type, const std::string& owner,
                          const std::string& piece, const std::string& name);

// The type buttons a payload of `size` bytes offers, for a block (`piece` empty) or a variable. The
// "string" button also begins the text edit of `target`.
void draw_type_buttons(const value_context& values, block& target, std::size_t size, const std::string& id_or_owner,
                       const std::string& piece, const std::string& name, bool for_variable);

// One leaf block in the block tree: its value editor under the block name's display type, or the raw
// view with type buttons. `id` is the block's path identity, `owner` the owner's name.
void draw_block_value(const value_context& values, block& leaf, const std::string& id, const std::string& owner);

// Siblings of the same name would share their widgets' identities, so that only one of them answers.
// The flag of each sibling whose name an earlier sibling already had: those are drawn inside an
// ImGui ID scope of their position (the first of a name keeps the plain identity the labels give).
std::vector<bool> repeated_names(const std::vector<std::unique_ptr<block>>& siblings);

// The payload's first byte and size (null and 0 for a block without payload or an empty one).
std::uint8_t* payload_bytes(block& b);
std::size_t payload_size(const block& b);
}  // namespace zveditor
