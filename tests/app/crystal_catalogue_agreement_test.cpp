// The input window, the acceptance rules of RUN and the command-line tool each read the crystal
// catalogue; for every lattice system and lattice, what they offer, read, fix and tie must be
// what the catalogue says.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <array>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/crystal_catalogue.h"
#include "fake_dialogs.h"
#include "input/input_window.h"
#include "session/parameter_acceptance.h"
#include "session/parameter_state.h"
#include "table_rows.h"
#include "tools/pattern_cli.h"

namespace orlenta {
namespace {

// One pair of a lattice system and a lattice, by their catalogue codes, with a readable name for
// the test.
struct Catalogue_Case {
  std::string name;
  Whole system_no;
  Whole bravais;
};

// Pairs every system with every lattice, including lattices the system does not offer, so refusals
// are tested too. The rows come from the catalogue itself, so an entry added there is covered
// without a change here.
std::vector<Catalogue_Case> every_system_and_lattice() {
  std::vector<Catalogue_Case> rows;
  for (const System_Info& system : lattice_systems()) {
    for (const Lattice_Info& lattice : lattices()) {
      rows.push_back({std::string(system.name) + "_" + lattice.letter, system.code, lattice.code});
    }
  }
  return rows;
}

// The widget names of the constants a..gamma, and how the form shows one that is a copy.
constexpr std::array<const char*, cell_constant_count> names{"a",     "b",    "c",
                                                             "alpha", "beta", "gamma"};
// The Greek letters are read back with QString::fromUtf8 when they are compared with the form's
// labels.
constexpr std::array<const char*, cell_constant_count> symbols{"a", "b", "c", "α", "β", "γ"};
// Texts that every lattice system accepts as typed values of a..gamma.
constexpr std::array<const char*, cell_constant_count> typed_texts{"0.5", "0.6", "0.7",
                                                                   "80",  "85",  "95"};

// Finds how the system offers the lattice, with its button number; an empty result means the pair
// is not offered.
std::optional<Offered_Lattice> offered(const System_Info& system, Whole bravais) {
  for (const Offered_Lattice& lattice : system.lattices) {
    if (lattice.code == bravais) {
      return lattice;
    }
  }
  return std::nullopt;
}

// Holds the catalogue's answer for one pair, against which the three tests compare the window, the
// acceptance rules and the tool.
class Catalogue_Agreement : public ::testing::TestWithParam<Catalogue_Case> {
 protected:
  // Dereferenced without a check, which relies on find_system knowing each code that
  // lattice_systems() lists.
  const System_Info system = *find_system(GetParam().system_no);
  const std::optional<Cell_Rules> rules = cell_rules(GetParam().system_no, GetParam().bravais);

  // Null when the catalogue has no rules for the pair. Conditions of the form "rule && ..." are
  // then false, so the form is expected to show no field for the constant.
  const Constant_Rule* rule_of(std::size_t constant) const {
    return rules ? &rules->rules[constant] : nullptr;
  }
};

// Goes through the form as a user would: choose the system, confirm, choose the lattice, confirm,
// then look at the fields for the six constants. The state is checked after each confirmation,
// since the later steps depend on it.
TEST_P(Catalogue_Agreement, InputWindowOffersAndShowsWhatTheCatalogueSays) {
  const auto lattice = offered(system, GetParam().bravais);
  Parameter_State state;
  // A lattice the system does not offer reaches the form only as the code already stored.
  state.bravais = lattice ? 0 : GetParam().bravais;
  test::Fake_Dialogs dialogs;
  // The QPointer turns null if the window is destroyed earlier, which makes the delete at the end
  // harmless.
  QPointer<Input_Window> window = new Input_Window(state, dialogs);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Gives null for a name no child has; the checks below use that to tell which fields were built.
  const auto find = [&](const std::string& name) {
    return window->findChild<QWidget*>(QString::fromStdString(name));
  };

  auto* system_button =
      qobject_cast<QRadioButton*>(find("type_button" + std::to_string(system.code)));
  ASSERT_NE(system_button, nullptr);
  EXPECT_EQ(system_button->text().toStdString(), system.name);
  QTest::mouseClick(system_button, Qt::LeftButton);
  QTest::mouseClick(qobject_cast<QAbstractButton*>(find("ok_button")), Qt::LeftButton);
  ASSERT_EQ(state.System_No, system.code);

  std::set<int> shown;
  for (const Lattice_Button& button : lattice_buttons()) {
    const QWidget* widget = find("bravais_buttonb" + std::to_string(button.number));
    // Each lattice button must exist whatever the system; only its visibility says whether the
    // lattice is offered.
    ASSERT_NE(widget, nullptr) << button.number;
    EXPECT_EQ(qobject_cast<const QRadioButton*>(widget)->text().toStdString(), button.text);
    if (widget->isVisible()) {
      shown.insert(button.number);
    }
  }
  std::set<int> catalogue_buttons;
  for (const Offered_Lattice& offer : system.lattices) {
    catalogue_buttons.insert(offer.button);
  }
  // Comparing whole sets catches a missing button as well as one too many.
  EXPECT_EQ(shown, catalogue_buttons);

  // Without an offer there is no button to click, and the code stored at the start must survive
  // the confirmation.
  if (lattice) {
    QTest::mouseClick(
        qobject_cast<QAbstractButton*>(find("bravais_buttonb" + std::to_string(lattice->button))),
        Qt::LeftButton);
  }
  QTest::mouseClick(qobject_cast<QAbstractButton*>(find("ok_button2")), Qt::LeftButton);
  ASSERT_EQ(state.bravais, GetParam().bravais);

  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const Constant_Rule* rule = rule_of(i);
    const auto* entry = qobject_cast<QLineEdit*>(find(std::string(names[i]) + "_in"));
    const auto* fixed = qobject_cast<QLabel*>(find(std::string(names[i]) + "_fix_label"));
    const QWidget* unit = find(std::string(names[i]) + "_unit_label");
    // A free constant has an entry and a unit, a fixed one a label and a unit, and a tied one a
    // label without a unit.
    EXPECT_EQ(entry != nullptr, rule && rule->kind == Constant_Rule::Kind::free);
    EXPECT_EQ(fixed != nullptr, rule && rule->kind != Constant_Rule::Kind::free);
    EXPECT_EQ(unit != nullptr, rule && rule->kind != Constant_Rule::Kind::tied);
    if (fixed && rule->kind == Constant_Rule::Kind::fixed) {
      EXPECT_EQ(fixed->text(), QString::number(rule->fixed_degrees));
    }
    if (fixed && rule->kind == Constant_Rule::Kind::tied) {
      // A tied constant shows the symbol of its source: a source with index 0 shows "a".
      EXPECT_EQ(fixed->text(), QString::fromUtf8(symbols[static_cast<std::size_t>(rule->source)]));
    }
  }
  // Four indices belong to cells on hexagonal axes: b a copy of a and gamma fixed at 120.
  const bool hexagonal_axes = rules && rules->rules[1].kind == Constant_Rule::Kind::tied &&
                              rules->rules[5].kind == Constant_Rule::Kind::fixed &&
                              rules->rules[5].fixed_degrees == 120;
  EXPECT_EQ(has_hexagonal_axes(GetParam().system_no, GetParam().bravais), hexagonal_axes);
  EXPECT_EQ(find("fidx_buttonfidx1") != nullptr, hexagonal_axes);
  // Deleted while state and dialogs, which were passed to it, are still alive.
  delete window.data();
}

// The callback stands in for the entries: it records which ones are asked for and answers with a
// text valid in every system.
TEST_P(Catalogue_Agreement, AcceptanceReadsFixesAndTiesWhatTheCatalogueSays) {
  Parameter_State state;
  state.System_No = system.code;
  state.bravais = GetParam().bravais;
  std::vector<Entry> read;
  const Acceptance_Outcome outcome =
      accept_lattice_constants(state, [&](Entry entry) -> std::optional<std::string> {
        read.push_back(entry);
        // The entry's number serves as the index, so a..gamma must be entries 0 to 5; at() throws
        // for any other entry.
        return typed_texts.at(static_cast<std::size_t>(entry));
      });
  EXPECT_EQ(outcome.kind, Acceptance_Outcome::Kind::Accepted) << outcome.reason;

  std::vector<Entry> typed;
  // Without rules the expected list stays empty, so acceptance must succeed without reading an
  // entry.
  if (rules) {
    for (const Cell_Constant constant : rules->order) {
      const Constant_Rule& rule = rules->rules[static_cast<std::size_t>(constant)];
      const Number& value = lattice_constant(state, constant);
      SCOPED_TRACE(names[static_cast<std::size_t>(constant)]);
      switch (rule.kind) {
        case Constant_Rule::Kind::free:
          typed.push_back(entry_of(constant));
          break;
        case Constant_Rule::Kind::fixed:
          EXPECT_EQ(value, Number::whole(rule.fixed_degrees));
          break;
        case Constant_Rule::Kind::tied:
          // The source holds its own accepted value by now, so this compares two results of the
          // same run.
          EXPECT_EQ(value, lattice_constant(state, rule.source));
          break;
      }
    }
  }
  // Vectors compare in order, so the entries must also be read in the sequence the catalogue
  // gives.
  EXPECT_EQ(read, typed);
}

struct Tool_Run {
  int status;
  std::string err;
};

// Calls the tool's function inside the test process, with string streams in place of the console;
// only the status and the error text are kept.
Tool_Run run_tool(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_pattern_cli(arguments, out, err);
  return {status, err.str()};
}

// Runs the tool first with the pair alone, then once more for each constant, so that a refusal can
// be traced to that one option.
TEST_P(Catalogue_Agreement, ToolOffersAcceptsAndRefusesWhatTheCatalogueSays) {
  const std::vector<std::string> codes{"--system", std::to_string(system.code), "--lattice",
                                       std::to_string(GetParam().bravais)};
  const Tool_Run chosen = run_tool(codes);
  if (!offered(system, GetParam().bravais)) {
    EXPECT_EQ(chosen.status, 2);
    EXPECT_NE(chosen.err.find("not offered"), std::string::npos) << chosen.err;
    // A pair that is not offered ends here, because the checks below need the catalogue's rules.
    return;
  }
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  ASSERT_TRUE(rules);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    std::vector<std::string> arguments = codes;
    // Starts from the bare codes each time; for i = 3 it adds "--alpha" and "80".
    arguments.insert(arguments.end(), {std::string("--") + names[i], typed_texts[i]});
    const Tool_Run run = run_tool(arguments);
    const Constant_Rule& rule = rules->rules[i];
    switch (rule.kind) {
      case Constant_Rule::Kind::free:
        EXPECT_EQ(run.status, 0) << run.err;
        break;
      case Constant_Rule::Kind::fixed:
        EXPECT_EQ(run.status, 2);
        // For gamma fixed at 120 the message must contain "fixes gamma at 120".
        EXPECT_NE(run.err.find(std::string("fixes ") + names[i] + " at " +
                               std::to_string(rule.fixed_degrees)),
                  std::string::npos)
            << run.err;
        break;
      case Constant_Rule::Kind::tied:
        EXPECT_EQ(run.status, 2);
        // For b tied to a the message must contain "ties b to a".
        EXPECT_NE(run.err.find(std::string("ties ") + names[i] + " to " +
                               names[static_cast<std::size_t>(rule.source)]),
                  std::string::npos)
            << run.err;
        break;
    }
  }
}

// Each of the three tests runs once per row, so 2 systems and 3 lattices would make 2 * 3 * 3 = 18
// runs.
INSTANTIATE_TEST_SUITE_P(Catalogue, Catalogue_Agreement,
                         ::testing::ValuesIn(every_system_and_lattice()), test::Row_Name());

}  // namespace
}  // namespace orlenta
