#pragma once
// Which window operations the page may call. The launcher's own commands
// are not on this list; they never pass through it.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvane::app::allow_list {

struct Group {
  std::string_view name;
  std::span<const std::string_view> operations;
};

// The granted operations, by group. Every entry is granted to the window
// labelled "main" only, and only to the launcher's own page.
std::span<const Group> groups();

bool is_listed(std::string_view operation);

// Whether `name` has the form of an operation of one of the listed
// groups ("window.close" does, granted or not; "Run_file" does not).
// Other names are not commands at all.
bool is_window_operation(std::string_view name);

// Where a call comes from.
struct Caller {
  std::string_view window_label;
  bool own_origin;
};

// Succeeds when `operation` is listed and the caller is the main window's own
// page; otherwise refusal(operation).
Result<void> check(std::string_view operation, const Caller& caller);

// "Command <name> not allowed by ACL": the answer to a window operation the
// caller is not granted, and to any call at all from a page that is not the
// launcher's own. The page and its tests know the text as it is.
std::string refusal(std::string_view name);

// The opener's URL rule. `url` must hold no control character and no white
// space anywhere (ASCII or Unicode), must parse as an absolute URL
// (parse_absolute_url), and must be in the scope "mailto:*", "tel:*",
// "http://<host>…" or "https://<host>…" (a host required). Returns the URL as
// the parser serializes it, which is what is opened; nothing when refused.
std::optional<std::string> opener_url(std::string_view url);
bool opener_url_allowed(std::string_view url);

// "Not allowed to open url <url>", followed by " with <app>" when the call
// named an application.
std::string opener_refusal(std::string_view url, std::string_view with);

}  // namespace corvane::app::allow_list
