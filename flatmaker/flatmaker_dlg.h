// The two dialogs of flatmaker: the main dialog (a curve file, an output
// name, an axis-system file, a height, and "Creer") and the question whether
// a surface or a curve is wanted. The program runs them with the translating
// behaviour on top (MTranslatedDialog).
#pragma once

#include <string>

#include "flatmaker/dlg/dialog.h"
#include "flatmaker/planar_output.h"
#include "flatmaker/translation.h"

namespace zmt::flat {

// The output name for a chosen curve path: the path without the extension
// of its file name, followed by "sfc.zmt" (surface) or "crv.ccv" (curve);
// "erreur!!!" when the file name has no '.'.
std::string output_name_for(const std::string& curve_path, bool surface);

// "COURBE" ends it with IDOK (a curve), "SURFACE", Esc and the close box
// with IDCANCEL (a surface).
class CCreationTypeDlg : public dlg::Dialog {
 public:
  CCreationTypeDlg(dlg::Platform& platform, MTranslation* translator, dlg::Window* parent);
  MTranslation* translation() const { return translator_; }

 private:
  MTranslation* translator_;
};

class CFlatmakerDlg : public dlg::Dialog {
 public:
  CFlatmakerDlg(dlg::Platform& platform, MTranslation* translator);

  void DoDataExchange(dlg::DataExchange& exchange) override;
  bool OnInitDialog() override;
  virtual void SetTranslation(MTranslation* translator);
  MTranslation* translation() const { return translator_; }

  void OnBrowseCurve();
  void OnCreateButton();
  void OnBrowseAxisSystem();
  void OnDefineZ();

  const PlanarFields& fields() const { return fields_; }
  PlanarFields& fields() { return fields_; }

 private:
  // The fields into the controls once a browse has chosen a file; the focus
  // goes to "Creer", so that Enter creates rather than browse again.
  void show_chosen_file();

  MTranslation* translator_;
  PlanarFields fields_;
};

}  // namespace zmt::flat
