/*
 * Links the two dialogs to the creation of the output file. The main dialog's handlers share one
 * PlanarFields: they read the controls into it with UpdateData(true), change it, and show it again
 * with UpdateData(false). A refused reading stops them, except in OnDefineZ. Browsing fills in the
 * names and asks for the kind of output; the create button hands the fields to
 * create_planar_output and turns the result into a beep and a message.
 */
#include "flatmaker/flatmaker_dlg.h"

#include "flatmaker/dlg/application.h"
#include "flatmaker/dlg/exchange.h"
#include "flatmaker/flatmaker_resources.h"
#include "flatmaker/translated_dialog.h"

namespace zmt::flat {
namespace {

dlg::FileOpenRequest open_request(const char* initial_name) {
  dlg::FileOpenRequest request;
  request.initial_name = initial_name;
  return request;
}

// Gives 0 for "none", which names no message; OnCreateButton asks for an id only when the status
// is "failed".
int message_id(CreationProblem problem) {
  switch (problem) {
    case CreationProblem::same_file: return IDS_SAME_FILE;
    case CreationProblem::cannot_write: return IDS_CANNOT_WRITE;
    case CreationProblem::cannot_read_curve: return IDS_CANNOT_READ_CURVE;
    case CreationProblem::cannot_read_axis: return IDS_CANNOT_READ_AXIS;
    case CreationProblem::malformed_axis: return IDS_MALFORMED_AXIS;
    case CreationProblem::no_plane: return IDS_NO_PLANE;
    case CreationProblem::none: break;
  }
  return 0;
}

// The text with every "%s" replaced by the name (never used as a format).
std::string naming(std::string text, const std::string& name) {
  for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at)) {
    text.replace(at, 2, name);
    // The search goes on behind the inserted name, so a file name that itself contains "%s" is not
    // expanded again and the loop ends.
    at += name.size();
  }
  return text;
}

}  // namespace

std::string output_name_for(const std::string& curve_path, bool surface) {
  const std::size_t name_start = curve_path.find_last_of("/\\") + 1;  // 0 without a folder
  const std::size_t dot = curve_path.rfind('.');
  // A dot in a folder name does not count: "/a.b/part" gives no_output_name, while "/a.b/part.ccv"
  // gives "/a.b/partsfc.zmt" for a surface.
  if (dot == std::string::npos || dot < name_start) return std::string(no_output_name);
  return curve_path.substr(0, dot) + (surface ? "sfc.zmt" : "crv.ccv");
}

CCreationTypeDlg::CCreationTypeDlg(dlg::Platform& platform, MTranslation* translator,
                                   dlg::Window* parent)
    : Dialog(platform, program_resources(), IDD_TYPE_DIALOG, parent), translator_(translator) {
  on_command(IDC_CURVE, [this] { OnOK(); });
  on_command(IDC_SURFACE, [this] { OnCancel(); });
}

CFlatmakerDlg::CFlatmakerDlg(dlg::Platform& platform, MTranslation* translator)
    : Dialog(platform, program_resources(), IDD_MAIN_DIALOG), translator_(translator) {
  on_command(IDC_CURVE_BROWSE, [this] { OnBrowseCurve(); });
  on_command(IDC_CREATE, [this] { OnCreateButton(); });
  on_command(IDC_AXIS_BROWSE, [this] { OnBrowseAxisSystem(); });
  on_command(IDC_DEFINE_Z, [this] { OnDefineZ(); });
}

// One list serves both directions, controls to fields and back, so a new field needs a single line
// here.
void CFlatmakerDlg::DoDataExchange(dlg::DataExchange& exchange) {
  exchange.number(IDC_Z_VALUE, fields_.z_value);
  exchange.text(IDC_OUTPUT_FILE, fields_.output_name);
  exchange.text(IDC_AXIS_FILE, fields_.axis_name);
  exchange.text(IDC_CURVE_FILE, fields_.curve_name);
  exchange.check(IDC_DEFINE_Z, fields_.define_z);
}

bool CFlatmakerDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  window()->set_icon(IDI_MAIN);
  return true;
}

void CFlatmakerDlg::SetTranslation(MTranslation* translator) { translator_ = translator; }

// The controls are read first, so that text typed into the other boxes is
// kept.
void CFlatmakerDlg::OnBrowseCurve() {
  if (!UpdateData(true)) return;
  std::optional<std::string> path = platform().open_file(window(), open_request("*.ccv"));
  // Cancelling the file choice leaves the names and the controls as they were.
  if (!path) return;
  MTranslatedDialog<CCreationTypeDlg> question(platform(), translator_, window());
  // Closing the question does not cancel the browse: every answer but IDOK means a surface.
  fields_.surface = question.DoModal() == dlg::IDOK ? 0 : 1;
  fields_.output_name = output_name_for(*path, fields_.surface != 0);
  fields_.curve_name = *path;
  show_chosen_file();
}

void CFlatmakerDlg::OnCreateButton() {
  if (!UpdateData(true)) return;
  const CreationResult result = create_planar_output(fields_);
  if (result.status == CreationStatus::skipped) return;
  // The beep does not depend on the status. When no single curve gives a plane, a file can still
  // be created from the normal of the whole file or at a given height, and the beep then comes
  // before the message of success.
  if (result.no_plane) platform().beep(dlg::BeepKind::exclamation);
  if (result.status == CreationStatus::failed) {
    platform().message_box(window(), naming(GetString(message_id(result.problem)), result.file),
                           dlg::application_name(), dlg::MessageBoxIcon::warning);
    return;
  }
  platform().message_box(window(), GetString(IDS_CREATION_SUCCEEDED), dlg::application_name(),
                         dlg::MessageBoxIcon::information);
  // A successful creation has cleared the three names and the height in fields_, so this empties
  // their boxes. After a failure the method has returned already, and the user can correct what
  // was typed.
  UpdateData(false);
}

void CFlatmakerDlg::OnBrowseAxisSystem() {
  if (!UpdateData(true)) return;
  std::optional<std::string> path = platform().open_file(window(), open_request("*.ref"));
  if (!path) return;
  fields_.axis_name = *path;
  show_chosen_file();
}

void CFlatmakerDlg::show_chosen_file() {
  UpdateData(false);
  window()->set_focus(IDC_CREATE);
}

// The box has changed already: the height controls follow it even when the
// height typed is refused (which the exchange says). The refused text does
// not stay hidden in the box: it gets back the last height accepted.
void CFlatmakerDlg::OnDefineZ() {
  const bool read = UpdateData(true);
  // The exchange handles the height before this box, so after a refused height the field is taken
  // from the control itself.
  fields_.define_z = window()->control(IDC_DEFINE_Z)->checked;
  window()->show(IDC_Z_LABEL, fields_.define_z != 0);
  window()->show(IDC_Z_VALUE, fields_.define_z != 0);
  if (read) {
    UpdateData(false);
  } else if (fields_.define_z == 0) {
    // Only the height is written back: a full UpdateData(false) could overwrite names typed in the
    // other boxes but not yet read. With the box ticked, the refused text stays visible for
    // correction.
    dlg::DataExchange height(*this, false);
    height.number(IDC_Z_VALUE, fields_.z_value);
  }
}

}  // namespace zmt::flat
