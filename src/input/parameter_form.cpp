#include "input/parameter_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "crystal/crystal_catalogue.h"
#include "session/stored_texts.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

// One slot of the lattice-constant rows: lengths a, b, c in nm at y 400, angles in degrees at 430,
// indexed by Cell_Constant.
struct Slot {
  const char* symbol;  // as the caption and a tied slot show the constant
  const char* caption;
  const char* caption_name;
  const char* fixed_name;
  const char* unit;
  const char* unit_name;
  int caption_x;
  int value_x;
  int unit_x;
  int y;
};

constexpr std::array<Slot, cell_constant_count> lattice_slots{{
    {"a", "a =", "a_label", "a_fix_label", "( nm )", "a_unit_label", 50, 80, 140, 400},
    {"b", "b =", "b_label", "b_fix_label", "( nm )", "b_unit_label", 210, 240, 300, 400},
    {"c", "c =", "c_label", "c_fix_label", "( nm )", "c_unit_label", 370, 400, 460, 400},
    {"α", "α =", "alpha_label", "alpha_fix_label", "( deg )", "alpha_unit_label", 50, 80, 140, 430},
    {"β", "β =", "beta_label", "beta_fix_label", "( deg )", "beta_unit_label", 210, 240, 300, 430},
    {"γ", "γ =", "gamma_label", "gamma_fix_label", "( deg )", "gamma_unit_label", 370, 400, 460,
     430},
}};

constexpr int narrow_caption_chars = 3;
constexpr int wide_caption_chars = 7;
constexpr int value_chars = 7;
constexpr int fixed_chars = 8;
constexpr int unit_chars = 5;

// The caption of a length is wide in the rows where lengths copy one another: on a copy, and on
// the length the copies are taken from.
int caption_chars(const Cell_Rules& rules, Cell_Constant constant) {
  if (is_angle(constant)) {
    return narrow_caption_chars;
  }
  for (std::size_t i = 0; i < rules.rules.size(); ++i) {
    const Constant_Rule& rule = rules.rules[i];
    const bool copy = static_cast<Cell_Constant>(i) == constant;
    if (rule.kind == Constant_Rule::Kind::tied && (copy || rule.source == constant)) {
      return wide_caption_chars;
    }
  }
  return narrow_caption_chars;
}

// The beam, voltage, camera, deviation and order rows, in making order.
struct Common_Widget {
  Style style;
  const char* name;  // labels only: an entry is named after `entry`
  const char* text;
  int chars;
  int x;
  int y;
  std::optional<Entry> entry = std::nullopt;
};

constexpr std::array<Common_Widget, 18> common_widgets{{
    {Style::Label, "incident_label", "Incident Beam Direction", 25, 40, 480},
    {Style::Index_Label, "incident_h_label", "h =", 5, 240, 480},
    {Style::Entry, nullptr, nullptr, 3, 270, 480, Entry::incident_h},
    {Style::Index_Label, "incident_k_label", "k =", 5, 320, 480},
    {Style::Entry, nullptr, nullptr, 3, 350, 480, Entry::incident_k},
    {Style::Index_Label, "incident_l_label", "l =", 5, 400, 480},
    {Style::Entry, nullptr, nullptr, 3, 430, 480, Entry::incident_l},
    {Style::Label, "accvolt_label", "Acceleration Voltage =", 25, 40, 520},
    {Style::Entry, nullptr, nullptr, 5, 205, 520, Entry::accvolt},
    {Style::Label, "accvolt_unit_label", "( kV )", 5, 255, 520},
    {Style::Label, "cameraC_label", "Camera Constant =", 20, 345, 520},
    {Style::Entry, nullptr, nullptr, 4, 485, 520, Entry::cameraC},
    {Style::Label, "cameraC_unit_label", "( m )", 5, 530, 520},
    {Style::Label, "spotD_label", "Allowable Deviation =", 25, 40, 560},
    {Style::Entry, nullptr, nullptr, 5, 205, 560, Entry::spotD},
    {Style::Label, "spotD_unit_label", "( % )", 5, 255, 560},
    {Style::Label, "order_label", "Diffraction Order =", 20, 345, 560},
    {Style::Entry, nullptr, nullptr, 4, 485, 560, Entry::order},
}};

// The Rings check box: on the heading's row right of the Kikuchi switch, where nothing else is
// drawn in any system.
constexpr int rings_box_x = 545;
constexpr int rings_box_y = 370;

constexpr std::array<int, 7> covered_rows{400, 430, 480, 520, 560, 600, 630};

}  // namespace

Parameter_Form::Parameter_Form(QWidget* window, const Parameter_State& state) {
  for (const int y : covered_rows) {
    widgets_.add(place_label(window, "blank_label", Style::Blank, "", 70, 20, y));
  }
  widgets_.add(place_label(window, "const_label", Style::Heading, "Lattice Constant", 15, 40, 370));
  build_lattice_rows(window, state);
  build_common_rows(window, state);
  run_button_ = widgets_.add(place_button(window, "run_button", "RUN", 40, 680));
  // Enter in any entry presses RUN.
  for (const QPointer<QLineEdit>& entry : entries_) {
    if (entry) {
      QObject::connect(entry, &QLineEdit::returnPressed, run_button_, &QPushButton::click);
    }
  }
}

Whole Parameter_Form::rings() const {
  return rings_box_ && rings_box_->isChecked() ? 1 : 0;
}

std::optional<Whole> Parameter_Form::four_index() const {
  if (!selectionfidx_) {
    return std::nullopt;
  }
  return selectionfidx_->value();
}

std::optional<std::string> Parameter_Form::entry_text(Entry entry) const {
  const QPointer<QLineEdit>& widget = entries_[static_cast<std::size_t>(entry)];
  if (!widget) {
    return std::nullopt;
  }
  return widget->text().toStdString();
}

void Parameter_Form::place_entry_of(QWidget* window, Entry entry, int width_chars, int x, int y,
                                    const std::string& text) {
  entries_[static_cast<std::size_t>(entry)] =
      widgets_.add(place_entry(window, QString::fromUtf8(entry_widget_name(entry)), width_chars, x,
                               y, QString::fromStdString(text)));
}

void Parameter_Form::build_lattice_rows(QWidget* window, const Parameter_State& state) {
  // No rows where the catalogue has no rules (the trigonal system in neither setting).
  const std::optional<Cell_Rules> rules = cell_rules(state.System_No, state.bravais);
  if (!rules) {
    return;
  }
  for (std::size_t i = 0; i < lattice_slots.size(); ++i) {
    const auto constant = static_cast<Cell_Constant>(i);
    const Slot& slot = lattice_slots[i];
    const Constant_Rule& rule = rules->rules[i];
    widgets_.add(place_label(window, slot.caption_name, Style::Label,
                             QString::fromUtf8(slot.caption), caption_chars(*rules, constant),
                             slot.caption_x, slot.y));
    switch (rule.kind) {
      case Constant_Rule::Kind::free: {
        const Entry entry = entry_of(constant);
        place_entry_of(window, entry, value_chars, slot.value_x, slot.y,
                       stored_texts(state, entry).last);
        break;
      }
      case Constant_Rule::Kind::fixed:
        widgets_.add(place_label(window, slot.fixed_name, Style::Fixed,
                                 QString::number(rule.fixed_degrees), fixed_chars, slot.value_x,
                                 slot.y));
        break;
      case Constant_Rule::Kind::tied:
        // A copy shows the constant it copies, without a unit.
        widgets_.add(place_label(
            window, slot.fixed_name, Style::Fixed,
            QString::fromUtf8(lattice_slots[static_cast<std::size_t>(rule.source)].symbol),
            fixed_chars, slot.value_x, slot.y));
        break;
    }
    if (rule.kind != Constant_Rule::Kind::tied) {
      widgets_.add(place_label(window, slot.unit_name, Style::Label, slot.unit, unit_chars,
                               slot.unit_x, slot.y));
    }
  }
}

void Parameter_Form::build_common_rows(QWidget* window, const Parameter_State& state) {
  for (const Common_Widget& row : common_widgets) {
    if (row.entry) {
      place_entry_of(window, *row.entry, row.chars, row.x, row.y,
                     stored_texts(state, *row.entry).last);
    } else {
      widgets_.add(place_label(window, row.name, row.style, row.text, row.chars, row.x, row.y));
    }
  }
  selectionidx_ = build_switch(window, "radiobutton_label_idx", "Miller Index", 40, 600,
                               "ml_buttonidx1", 140, "ml_buttonidx2", 190, state.midx);
  selectiongl_ = build_switch(window, "radiobutton_label_gl", "Grid Line", 345, 600, "gl_buttongl1",
                              425, "gl_buttongl2", 475, state.gl);
  selectionext_ = build_switch(window, "radiobutton_label_ext", "Extinct Spot", 40, 630,
                               "ext_buttonext1", 140, "ext_buttonext2", 190, state.extinct);
  // Beside "Extinct Spot", below "Grid Line" and aligned with it: the free part of that row.
  if (has_hexagonal_axes(state.System_No, state.bravais)) {
    selectionfidx_ = build_switch(window, "radiobutton_label_fidx", "4-Index", 345, 630,
                                  "fidx_buttonfidx1", 425, "fidx_buttonfidx2", 475, state.fidx);
  }
  // Beside the "Lattice Constant" heading, above "Grid Line" and aligned with it: the free part
  // of the band's first row in every system (RUN's row holds the hint line).
  selectionkikuchi_ =
      build_switch(window, "radiobutton_label_kikuchi", "Kikuchi", 345, 370,
                   "kikuchi_buttonkikuchi1", 425, "kikuchi_buttonkikuchi2", 475, state.kikuchi);
  rings_box_ = widgets_.add(new QCheckBox("Rings", window));
  rings_box_->setObjectName("rings_checkbox");
  apply_style(*rings_box_, Style::Radio);
  rings_box_->setChecked(state.rings == 1);
  rings_box_->resize(rings_box_->sizeHint());
  place_widget(rings_box_, rings_box_x, rings_box_y);
}

std::unique_ptr<Int_Selection> Parameter_Form::build_switch(
    QWidget* window, const char* caption_name, const char* caption, int caption_x, int y,
    const char* on_name, int on_x, const char* off_name, int off_x, Whole value) {
  widgets_.add(place_label(window, caption_name, Style::Label, caption, 15, caption_x, y));
  auto selection = std::make_unique<Int_Selection>(nullptr, value);
  QRadioButton* on = widgets_.add(make_radio(window, on_name, "On"));
  selection->bind(on, 1);
  QRadioButton* off = widgets_.add(make_radio(window, off_name, "Off"));
  selection->bind(off, 0);
  place_widget(on, on_x, y);
  place_widget(off, off_x, y);
  return selection;
}

}  // namespace orlenta
