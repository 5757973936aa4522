/*
 * Builds the lattice choice in two passes: every catalogue button is first made and bound to one
 * shared selection, then the buttons of the chosen system are given coordinates. The catalogue's
 * button numbers link the passes, and the position tables supply the slots in the same order as
 * the system's lattice list. A system code unknown to the catalogue places no button, yet the
 * selection and OK still exist.
 */
#include "input/bravais_stage.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <algorithm>
#include <array>
#include <span>

#include "crystal/crystal_catalogue.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

struct Position {
  int x;
  int y;
};

// Where each lattice system places the lattices it offers, in the catalogue's placing order.
std::span<const Position> positions_of(Whole system_no) {
  // The tables are static because the returned span only points at them and must stay valid after
  // the call.
  static constexpr std::array<Position, 1> one{{{50, 240}}};
  static constexpr std::array<Position, 2> column{{{50, 240}, {50, 270}}};
  static constexpr std::array<Position, 6> two_rows{
      {{50, 240}, {200, 240}, {350, 240}, {500, 240}, {50, 270}, {200, 270}}};
  static constexpr std::array<Position, 3> cubic{{{50, 240}, {200, 240}, {50, 270}}};
  switch (system_no) {
    case system_code::triclinic:
    case system_code::hexagonal:
      return one;
    case system_code::monoclinic:
    case system_code::square:
    case system_code::trigonal:
      return column;
    case system_code::orthorhombic:
      return two_rows;
    case system_code::cubic:
      return cubic;
    default:
      return {};
  }
}

QString button_name(int number) {
  return QStringLiteral("bravais_buttonb%1").arg(number);
}

}  // namespace

Bravais_Stage::Bravais_Stage(QWidget* window, Whole system_no, Whole bravais) {
  widgets_.add(place_label(window, "blank_label", Style::Blank, "", 70, 20, 240));
  widgets_.add(place_label(window, "blank_label", Style::Blank, "", 70, 20, 270));
  widgets_.add(
      place_label(window, "bravais_label", Style::Heading, "Bravais Lattice", 15, 40, 210));

  // No Qt parent is given, since the unique_ptr alone owns the selection.
  selectionb_ = std::make_unique<Int_Selection>(nullptr, bravais);
  std::array<QRadioButton*, lattice_button_count> buttons{};
  for (const Lattice_Button& button : lattice_buttons()) {
    QRadioButton* radio = widgets_.add(
        make_radio(window, button_name(button.number), QString::fromUtf8(button.text)));
    selectionb_->bind(radio, button.code);
    // Numbers start at 1 and slots at 0, so button 3 is kept in slot 2.
    buttons[static_cast<std::size_t>(button.number - 1)] = radio;
  }
  if (const auto system = find_system(system_no)) {
    const std::span<const Position> positions = positions_of(system_no);
    // The shorter list sets the limit: with two positions and three lattices, only the first two
    // would be placed.
    const std::size_t placed = std::min(positions.size(), system->lattices.size());
    for (std::size_t i = 0; i < placed; ++i) {
      const auto number = static_cast<std::size_t>(system->lattices[i].button);
      place_widget(buttons[number - 1], positions[i].x, positions[i].y);
    }
  }

  ok_button2_ = widgets_.add(place_button(window, "ok_button2", "OK ?", 40, 310));
}

}  // namespace orlenta
