/*
 * Builds the dialogs, strings and icon in code, as plain data that the dialog classes look up by
 * id. Small helpers fill in the templates, make_resources gathers them in one module, and
 * program_resources hands out that module. The ids tie the parts together: a control's id is also
 * the key of its help string and the id under which the dialog classes register handlers and
 * exchange fields.
 */
#include "flatmaker/flatmaker_resources.h"

#include <cstdint>

#include "flatmaker/dlg/exchange.h"

namespace zmt::flat {
namespace {

using dlg::ControlKind;
using dlg::ControlTemplate;
using dlg::DialogRect;
using dlg::DialogTemplate;

constexpr const char* dialog_font = "MS Sans Serif";
constexpr int dialog_font_size = 8;

// The rectangle is x, y, width, height, in the units of the dialog's own size. "Creer" at {74,
// 131, 50, 14} thus ends at x = 124, just before "Fermer" at 125.
ControlTemplate control(int id, ControlKind kind, const char* text, DialogRect rect) {
  ControlTemplate c;
  c.id = id;
  c.kind = kind;
  c.text = text;
  c.rect = rect;
  return c;
}

ControlTemplate edit(int id, DialogRect rect, bool visible = true) {
  ControlTemplate c = control(id, ControlKind::edit, "", rect);
  // Lets the text scroll sideways, so that a path longer than the box can be entered.
  c.auto_hscroll = true;
  c.visible = visible;
  return c;
}

DialogTemplate dialog(int id, const char* caption, int width, int height) {
  DialogTemplate d;
  d.id = id;
  d.caption = caption;
  d.width = width;
  d.height = height;
  d.font_name = dialog_font;
  d.font_size = dialog_font_size;
  return d;
}

DialogTemplate main_dialog() {
  DialogTemplate d = dialog(IDD_MAIN_DIALOG, "Planar Face Builder", 249, 156);
  ControlTemplate create = control(IDC_CREATE, ControlKind::button, "Creer", {74, 131, 50, 14});
  create.default_button = true;
  ControlTemplate z_label =
      control(IDC_Z_LABEL, ControlKind::static_text, "Valeur :", {153, 109, 25, 8});
  // The label and the edit box of the height both start hidden; CFlatmakerDlg::OnDefineZ shows or
  // hides them together.
  z_label.visible = false;
  ControlTemplate define_z = control(IDC_DEFINE_Z, ControlKind::check_box,
                                     "Definir Z de la surface/courbe", {22, 108, 111, 10});
  // The box changes its own state when clicked, and OnDefineZ relies on this: it reads the state
  // and never sets it.
  define_z.auto_check = true;
  // "Fermer" has the id IDCANCEL, for which CFlatmakerDlg registers no handler, so closing is left
  // to the base dialog.
  d.controls = {
      edit(IDC_CURVE_FILE, {22, 24, 174, 14}),
      edit(IDC_OUTPUT_FILE, {22, 56, 174, 14}),
      create,
      control(dlg::IDCANCEL, ControlKind::button, "Fermer", {125, 131, 50, 14}),
      control(IDC_CURVE_LABEL, ControlKind::static_text,
              "Entrer ou Selectionner une courbe :", {22, 14, 113, 8}),
      control(IDC_OUTPUT_LABEL, ControlKind::static_text,
              "Entrer le nom du fichier a generer :", {22, 46, 109, 8}),
      control(IDC_CURVE_BROWSE, ControlKind::button, "...", {204, 24, 16, 14}),
      z_label,
      edit(IDC_Z_VALUE, {181, 106, 38, 14}, false),
      edit(IDC_AXIS_FILE, {22, 84, 174, 14}),
      control(IDC_AXIS_BROWSE, ControlKind::button, "...", {204, 84, 16, 14}),
      control(IDC_AXIS_LABEL, ControlKind::static_text, "Repere :", {22, 74, 28, 8}),
      define_z,
  };
  return d;
}

DialogTemplate type_dialog() {
  // The two buttons have ids of their own, which CCreationTypeDlg maps to OnOK and OnCancel.
  // Strings are found by id alone, whatever the dialog, so a "SURFACE" button with the id IDCANCEL
  // would share the help text of "Fermer".
  DialogTemplate d = dialog(IDD_TYPE_DIALOG, "Type de creation", 186, 71);
  d.controls = {
      control(IDC_TYPE_QUESTION, ControlKind::static_text,
              "Voulez vous creer une surface ou une coube ?", {18, 19, 149, 8}),
      control(IDC_SURFACE, ControlKind::button, "SURFACE", {30, 44, 50, 14}),
      control(IDC_CURVE, ControlKind::button, "COURBE", {105, 44, 50, 14}),
  };
  return d;
}

// 32 x 32: a flat face seen at a slant, blue with a dark edge, on a
// transparent ground.
dlg::IconImage main_icon() {
  constexpr int size = 32;
  // Each pixel is 0xAARRGGBB: alpha 00 is transparent, FF opaque.
  constexpr std::uint32_t clear = 0x00000000, face = 0xFF5B9BD5, edge = 0xFF1F3F66;
  dlg::IconImage icon{size, size, std::vector<std::uint32_t>(size * size, clear)};
  for (int y = 8; y < 24; ++y) {
    // The left edge moves from column 10 at y = 8 to column 2 at y = 23, where the integer
    // division (24 - 23) / 2 gives 0. The right edge goes from 30 to 22, so every column stays
    // within the 32 of the image.
    const int left = 2 + (24 - y) / 2, right = left + 20;  // a parallelogram leaning right
    for (int x = left; x <= right; ++x) {
      const bool border = y == 8 || y == 23 || x == left || x == right;
      icon.pixels[y * size + x] = border ? edge : face;
    }
  }
  return icon;
}

// The status text and the tooltip of each control that the user works
// with, and the program's messages.
void add_strings(dlg::ResourceModule& module) {
  // Control strings and messages share one table, so their ids must not overlap; controls use
  // numbers from 1000 and messages from 2000. A "%s" is filled in by naming() in the main dialog,
  // but the message of success is shown as it stands and must not contain one. A new message for a
  // failure also needs its case in message_id().
  const struct {
    int id;
    const char* text;
  } strings[] = {
      {IDC_CURVE_FILE, "Fichier des courbes fermees a rendre planes\nFichier de courbes"},
      {IDC_CURVE_BROWSE, "Choisir le fichier de courbes\nParcourir"},
      {IDC_OUTPUT_FILE, "Nom du fichier de surface ou de courbe a creer\nFichier a creer"},
      {IDC_AXIS_FILE, "Repere dans lequel la hauteur est donnee (facultatif)\nRepere"},
      {IDC_AXIS_BROWSE, "Choisir le fichier de repere\nParcourir"},
      {IDC_DEFINE_Z, "Donner la hauteur de la surface ou de la courbe\nDefinir Z"},
      {IDC_Z_VALUE, "Hauteur Z de la surface ou de la courbe\nValeur de Z"},
      {IDC_CREATE, "Creer le fichier\nCreer"},
      {dlg::IDCANCEL, "Fermer la fenetre\nFermer"},
      {IDC_SURFACE, "Creer une surface plane\nSurface"},
      {IDC_CURVE, "Creer une courbe plane\nCourbe"},
      {dlg::not_a_number_string_id, "Veuillez entrer un nombre."},
      {IDS_CREATION_SUCCEEDED, "Creation succeded"},
      {IDS_SAME_FILE,
       "Le fichier a creer est le fichier de courbes lui-meme : %s. Rien n'a ete "
       "ecrit."},
      {IDS_CANNOT_WRITE, "Impossible d'ecrire le fichier %s."},
      {IDS_CANNOT_READ_CURVE, "Impossible de lire le fichier de courbes %s."},
      {IDS_CANNOT_READ_AXIS, "Impossible de lire le fichier de repere %s."},
      {IDS_MALFORMED_AXIS,
       "Le fichier de repere %s ne donne ni quatre nombres sur chacune de ses "
       "lignes 2 a 9, ni trois sur chacune de ses lignes 2 a 7."},
      {IDS_NO_PLANE,
       "Aucun plan ne se trouve dans le fichier de courbes %s. Rien n'a ete "
       "ecrit."},
  };
  for (const auto& s : strings) module.add_string(s.id, s.text);
}

dlg::ResourceModule make_resources() {
  dlg::ResourceModule module;
  module.add_dialog(main_dialog());
  module.add_dialog(type_dialog());
  add_strings(module);
  module.add_icon(IDI_MAIN, main_icon());
  return module;
}

}  // namespace

const dlg::ResourceModule& program_resources() {
  // Built at the first call and kept until the program ends, so the dialogs can hold references to
  // it.
  static const dlg::ResourceModule module = make_resources();
  return module;
}

}  // namespace zmt::flat
