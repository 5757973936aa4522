#include "input/bravais_stage.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <vector>

#include "widgets/styles.h"

namespace orlenta {
namespace {

struct Lattice_Button {
  const char* name;
  const char* text;
  Whole value;  // lattice code; the rhombohedral setting is the trigonal system's primitive cell
};

constexpr std::array<Lattice_Button, 8> lattice_buttons{{
    {"bravais_buttonb1", "Primitive", 1},
    {"bravais_buttonb2", "Body Centered", 2},
    {"bravais_buttonb3", "A-Face Centered", 3},
    {"bravais_buttonb4", "B-Face Centered", 4},
    {"bravais_buttonb5", "C-Face Centered", 5},
    {"bravais_buttonb6", "Face Centered", 6},
    {"bravais_buttonb7", "Rhombohedral Setting (Primitive)", 1},
    {"bravais_buttonb8", "Hexagonal Setting", 8},
}};

struct Placement {
  int button;  // index into lattice_buttons
  int x;
  int y;
};

// The lattice buttons that each lattice system offers, in placing order.
std::vector<Placement> placements_of(Whole system_no) {
  switch (system_no) {
    case 1:
    case 6:
      return {{0, 50, 240}};
    case 2:
      return {{0, 50, 240}, {4, 50, 270}};
    case 3:
      return {{0, 50, 240},  {1, 200, 240}, {2, 350, 240},
              {3, 500, 240}, {4, 50, 270},  {5, 200, 270}};
    case 4:
      return {{0, 50, 240}, {1, 50, 270}};
    case 5:
      return {{6, 50, 240}, {7, 50, 270}};
    case 7:
      return {{0, 50, 240}, {5, 200, 240}, {1, 50, 270}};
    default:
      return {};
  }
}

}  // namespace

Bravais_Stage::Bravais_Stage(QWidget* window, Whole system_no, Whole bravais) {
  widgets_.add(place_label(window, "blank_label", Style::Blank, "", 70, 20, 240));
  widgets_.add(place_label(window, "blank_label", Style::Blank, "", 70, 20, 270));
  widgets_.add(
      place_label(window, "bravais_label", Style::Heading, "Bravais Lattice", 15, 40, 210));

  selectionb_ = std::make_unique<Int_Selection>(nullptr, bravais);
  std::array<QRadioButton*, lattice_buttons.size()> buttons{};
  for (std::size_t i = 0; i < lattice_buttons.size(); ++i) {
    const Lattice_Button& row = lattice_buttons[i];
    buttons[i] = widgets_.add(make_radio(window, row.name, row.text));
    selectionb_->bind(buttons[i], row.value);
  }
  for (const Placement& placement : placements_of(system_no)) {
    place_widget(buttons[static_cast<std::size_t>(placement.button)], placement.x, placement.y);
  }

  ok_button2_ = widgets_.add(place_button(window, "ok_button2", "OK ?", 40, 310));
}

}  // namespace orlenta
