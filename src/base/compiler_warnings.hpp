#pragma once
// GCC 12 reports -Wrestrict inside std::string's own copy (char_traits::copy,
// inlined into basic_string::_M_replace) when a short literal is assigned to
// a string or put before one, at -O2 and above: GCC bug 105329
// (https://gcc.gnu.org/bugzilla/show_bug.cgi?id=105329), fixed in GCC 13.
// The copy is between two distinct buffers and cannot overlap; the sizes the
// warning names ("9223372036854775810 or more bytes") come from a path the
// optimiser failed to rule out, not from the code. The build treats warnings
// as errors, so the statements where it arises are wrapped in these two
// macros, which switch off that one warning there and only under GCC 12.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define VBI_GCC12_RESTRICT_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define VBI_GCC12_RESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define VBI_GCC12_RESTRICT_BEGIN
#define VBI_GCC12_RESTRICT_END
#endif
