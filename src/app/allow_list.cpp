/*
 * Decides which operations a page's call may run and which URLs may go to the opener. The name
 * tables feed two different tests: is_listed wants the whole name, while is_window_operation
 * compares only the part up to the first dot, so a name can be recognised as an operation and
 * still be refused. check combines the list with the caller's origin and window label. The URL
 * rule does not use the tables: opener_url filters characters, parses, then tests scheme and host
 * on the parser's serialized text. The tables are constant, so no call changes the outcome of a
 * later one.
 */
#include "app/allow_list.h"

#include <algorithm>
#include <array>

#include "app/settings.h"
#include "app/url_rule.h"
#include "core/utf8.h"

namespace corvane::app::allow_list {
namespace {

using namespace std::string_view_literals;

// The sv suffix makes std::array deduce string_view elements, which the span in Group needs; plain
// literals would deduce const char* and not convert.
constexpr std::array kApp{"app.version"sv,           "app.name"sv,
                          "app.identifier"sv,        "app.shell_version"sv,
                          "app.bundle_type"sv,       "app.supports_multiple_windows"sv,
                          "app.register_listener"sv, "app.remove_listener"sv};
constexpr std::array kEvent{"event.listen"sv, "event.unlisten"sv, "event.emit"sv, "event.emit_to"sv};
constexpr std::array kImage{"image.new"sv, "image.from_bytes"sv, "image.from_path"sv, "image.rgba"sv,
                            "image.size"sv};
constexpr std::array kMenu{"menu.new"sv,
                           "menu.create_default"sv,
                           "menu.append"sv,
                           "menu.prepend"sv,
                           "menu.insert"sv,
                           "menu.remove"sv,
                           "menu.remove_at"sv,
                           "menu.items"sv,
                           "menu.get"sv,
                           "menu.popup"sv,
                           "menu.set_as_app_menu"sv,
                           "menu.set_as_window_menu"sv,
                           "menu.set_as_help_menu"sv,
                           "menu.set_as_window_list_menu"sv,
                           "menu.text"sv,
                           "menu.set_text"sv,
                           "menu.is_enabled"sv,
                           "menu.set_enabled"sv,
                           "menu.is_checked"sv,
                           "menu.set_checked"sv,
                           "menu.set_accelerator"sv,
                           "menu.set_icon"sv};
constexpr std::array kPath{
    "path.resolve_directory"sv, "path.resolve"sv, "path.normalize"sv, "path.join"sv,
    "path.dirname"sv,           "path.extname"sv, "path.basename"sv,  "path.is_absolute"sv};
constexpr std::array kResources{"resources.close"sv};
constexpr std::array kTray{"tray.new"sv,
                           "tray.get_by_id"sv,
                           "tray.remove_by_id"sv,
                           "tray.set_icon"sv,
                           "tray.set_menu"sv,
                           "tray.set_tooltip"sv,
                           "tray.set_title"sv,
                           "tray.set_visible"sv,
                           "tray.set_temp_dir_path"sv,
                           "tray.set_icon_as_template"sv,
                           "tray.set_icon_with_as_template"sv,
                           "tray.set_show_menu_on_left_click"sv};
constexpr std::array kWebview{"webview.get_all_webviews"sv, "webview.webview_position"sv,
                              "webview.webview_size"sv, "webview.internal_toggle_devtools"sv};
// Presence in the list is what grants a name. "window.close" is absent, so is_window_operation
// still recognises it by its "window." prefix, but is_listed, and with it check, turns it down.
constexpr std::array kWindow{"window.get_all_windows"sv,
                             "window.scale_factor"sv,
                             "window.inner_position"sv,
                             "window.outer_position"sv,
                             "window.inner_size"sv,
                             "window.outer_size"sv,
                             "window.title"sv,
                             "window.theme"sv,
                             "window.current_monitor"sv,
                             "window.primary_monitor"sv,
                             "window.available_monitors"sv,
                             "window.monitor_from_point"sv,
                             "window.cursor_position"sv,
                             "window.is_fullscreen"sv,
                             "window.is_minimized"sv,
                             "window.is_maximized"sv,
                             "window.is_focused"sv,
                             "window.is_decorated"sv,
                             "window.is_resizable"sv,
                             "window.is_maximizable"sv,
                             "window.is_minimizable"sv,
                             "window.is_closable"sv,
                             "window.is_visible"sv,
                             "window.is_enabled"sv,
                             "window.is_always_on_top"sv,
                             "window.activity_name"sv,
                             "window.scene_identifier"sv,
                             "window.toggle_maximize"sv};
constexpr std::array kDeepLink{"deep_link.get_current"sv};
constexpr std::array kOpener{"opener.open_url"sv, "opener.reveal"sv};
constexpr std::array kProcess{"process.exit"sv, "process.restart"sv};
constexpr std::array kUpdater{"updater.check"sv, "updater.download"sv, "updater.install"sv,
                              "updater.download_and_install"sv};

// Each Group holds a span over an array above, not a copy; that works because the arrays live as
// long as the program. A new array grants nothing until it has an entry here.
constexpr std::array kGroups{
    Group{"Application information", kApp},
    Group{"Events", kEvent},
    Group{"Images", kImage},
    Group{"Menus", kMenu},
    Group{"Paths", kPath},
    Group{"Resources", kResources},
    Group{"Tray", kTray},
    Group{"Web views", kWebview},
    Group{"Windows", kWindow},
    Group{"Custom URL scheme", kDeepLink},
    Group{"Opener", kOpener},
    Group{"Process control", kProcess},
    Group{"Updater", kUpdater},
};

}  // namespace

std::span<const Group> groups() { return kGroups; }

bool is_listed(std::string_view operation) {
  return std::ranges::any_of(kGroups, [&](const Group& g) {
    return std::ranges::find(g.operations, operation) != g.operations.end();
  });
}

bool is_window_operation(std::string_view name) {
  const auto dot = name.find('.');
  // Text is needed on both sides of the first dot: "close", ".close" and "window." all fail here.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  // The dot stays in the prefix: "window.close" is compared as "window.", and "win.close" as
  // "win.", which matches nothing. Without the dot, "win" would match the window group.
  const std::string_view group = name.substr(0, dot + 1);
  return std::ranges::any_of(kGroups, [&](const Group& g) {
    return std::ranges::any_of(g.operations, [&](std::string_view op) { return op.starts_with(group); });
  });
}

Result<void> check(std::string_view operation, const Caller& caller) {
  // All three conditions must hold. The error text is the same whichever one fails, so it does not
  // tell the caller which it was.
  if (caller.own_origin && caller.window_label == kMainWindowLabel && is_listed(operation)) return {};
  return fail(refusal(operation));
}

std::string refusal(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

std::optional<std::string> opener_url(std::string_view url) {
  // Browsers drop tabs and line breaks from a URL and trim spaces; a handler
  // given the raw text may not. Nothing of the kind is taken at all.
  const auto unsafe = [](char32_t c) {
    // 0x7F to 0xA0 takes in DEL, the C1 controls and the no-break space; 0x2000 to 0x200F the
    // wider spaces, zero-width characters and direction marks; 0x2028 to 0x202F the line and
    // paragraph separators and direction overrides; 0xFEFF is the byte order mark.
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || c == 0x205F || c == 0x3000 || c == 0xFEFF;
  };
  // The test needs code points, not bytes: "À" is stored as C3 80, and its second byte alone would
  // fall in the 0x7F to 0xA0 range.
  if (std::ranges::any_of(decode_utf8(url), unsafe)) return std::nullopt;
  auto parsed = parse_absolute_url(url);
  if (!parsed) return std::nullopt;
  const std::string_view rest = std::string_view(parsed->serialized).substr(parsed->scheme.size() + 1);
  if (parsed->scheme == "mailto" || parsed->scheme == "tel") return std::move(parsed->serialized);
  if (parsed->scheme != "http" && parsed->scheme != "https") return std::nullopt;
  // An authority with a host: "https:example.com" and "https:///x" are not web addresses.
  if (!rest.starts_with("//")) return std::nullopt;
  // For "//example.com/x" the slash is found at 13, which gives a length of 11: "example.com".
  // With no delimiter the length is npos - 2, which substr cuts to the end of the text.
  const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  const std::string_view host_port = authority.substr(authority.rfind('@') + 1);
  if (host_port.empty() || host_port.starts_with(':')) return std::nullopt;
  return std::move(parsed->serialized);
}

// Discards the serialized form; a caller that goes on to open the URL needs opener_url, whose
// result can differ from the raw text.
bool opener_url_allowed(std::string_view url) { return opener_url(url).has_value(); }

// Quotes the URL as the caller gave it, since a refused URL may have no serialized form.
std::string opener_refusal(std::string_view url, std::string_view with) {
  std::string text = "Not allowed to open url " + std::string(url);
  if (!with.empty()) text += " with " + std::string(with);
  return text;
}

}  // namespace corvane::app::allow_list
