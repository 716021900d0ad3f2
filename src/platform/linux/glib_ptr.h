#pragma once
// The one owner of what GLib and the libraries built on it hand out, so that
// no path releases one by hand: a GObject (g_object_unref), and the few types
// that have a release function of their own (texts, errors, variants, bytes).
#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace corvane::platform {

// How a GlibPtr<T> lets go of its T: a GObject unless named below.
template <class T>
struct GlibRelease {
  void operator()(T* object) const noexcept { g_object_unref(object); }
};
template <>
struct GlibRelease<gchar> {
  void operator()(gchar* text) const noexcept { g_free(text); }
};
template <>
struct GlibRelease<GError> {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
template <>
struct GlibRelease<GVariant> {
  void operator()(GVariant* variant) const noexcept { g_variant_unref(variant); }
};
template <>
struct GlibRelease<GBytes> {
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};

template <class T>
using GlibPtr = std::unique_ptr<T, GlibRelease<T>>;

}  // namespace corvane::platform
