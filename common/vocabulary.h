// The form of a module's vocabulary: one list of names, each name its own text.
#pragma once

// A module writes its names once, in `<module>_names.def` beside its folder:
//
//     KDX_NAMES_BEGIN(ArrayController)
//     KDX_NAME(OPERATION_WRITE_CACHE_SETTINGS)
//     KDX_NAMES_END(ArrayController)
//
// and its names header includes this file, opens the module's namespaces and includes the
// list once. Each name becomes `inline constexpr char NAME[] = "NAME";` in the group's
// namespace: header only, one object program-wide (so a pointer to it is the same in every
// file), usable in constexpr tables and as a template argument.
#define KDX_NAMES_BEGIN(group) namespace group {
#define KDX_NAME(name) inline constexpr char name[] = #name;
#define KDX_NAMES_END(group) }
