// The resources of flatmaker: the main dialog, the question dialog, the
// string table and the icon, with their ids. Texts are the French ones;
// translation replaces them at run time.
#pragma once

#include "flatmaker/dlg/resources.h"

namespace zmt::flat {

inline constexpr int IDD_MAIN_DIALOG = 102;
inline constexpr int IDD_TYPE_DIALOG = 129;
inline constexpr int IDI_MAIN = 128;

inline constexpr int IDC_CURVE_BROWSE = 1000;
inline constexpr int IDC_CURVE_LABEL = 1001;
inline constexpr int IDC_CURVE_FILE = 1002;
inline constexpr int IDC_CREATE = 1003;
inline constexpr int IDC_OUTPUT_FILE = 1004;
inline constexpr int IDC_Z_VALUE = 1006;
inline constexpr int IDC_AXIS_FILE = 1008;
inline constexpr int IDC_AXIS_BROWSE = 1009;
inline constexpr int IDC_SURFACE = 1013;
inline constexpr int IDC_CURVE = 1014;
inline constexpr int IDC_DEFINE_Z = 1015;
inline constexpr int IDC_Z_LABEL = 1016;
inline constexpr int IDC_OUTPUT_LABEL = 1017;
inline constexpr int IDC_AXIS_LABEL = 1018;
inline constexpr int IDC_TYPE_QUESTION = 1019;

// The program's messages in its string table, "%s" standing for the file
// that a message names. Its other strings are those of the controls, under
// their ids: the status text, a line end, and the tooltip.
inline constexpr int IDS_CREATION_SUCCEEDED = 2000;
inline constexpr int IDS_SAME_FILE = 2001;
inline constexpr int IDS_CANNOT_WRITE = 2002;
inline constexpr int IDS_CANNOT_READ_CURVE = 2003;
inline constexpr int IDS_CANNOT_READ_AXIS = 2004;
inline constexpr int IDS_MALFORMED_AXIS = 2005;
inline constexpr int IDS_NO_PLANE = 2006;

// The program's own resources.
const dlg::ResourceModule& program_resources();

}  // namespace zmt::flat
