/*
 * Checks how accept_parameters takes the texts of a form into a Parameter_State: which entries it
 * asks for, what it stores and where it ends. Form hands out texts through its reader and logs
 * each request, so a test can compare the reads with those expected. The Acceptance fixture keeps
 * one state and one form; press sets the two codes, clears the log and runs the acceptance, while
 * texts and stored values carry over to the next press. Tables cover the valid systems and the
 * ways a press can end, and single tests look at what an unfinished press leaves in the state.
 */
#include "session/parameter_acceptance.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "physics/request_rules.h"
#include "session/state_request.h"
#include "table_rows.h"

namespace orlenta {

// GoogleTest finds this by argument-dependent lookup, so it stands outside the unnamed namespace.
// It shows the kind beside the value, since 90 can be whole or floating.
void PrintTo(const Number& number, std::ostream* os) {
  *os << (number.is_whole() ? "whole " : "floating ") << field_text(number);
}

namespace {

using Kind = Acceptance_Outcome::Kind;
using enum Entry;

// F marks a number typed into the form and W one fixed by the program. The kind matters for
// display: a typed 90 shows as 90.0, a fixed one as 90.
Number F(double value) {
  return Number::floating(value);
}
Number W(Whole value) {
  return Number::whole(value);
}

// These three arrays run in parallel. The expect helpers index the two member arrays with the
// numeric value of an Entry, so the enumerators a to gamma must be 0 to 5 in this order.
constexpr std::array lattice_constants = {a, b, c, alpha, beta, gamma};
constexpr std::array constant_values = {&Parameter_State::a,    &Parameter_State::b,
                                        &Parameter_State::c,    &Parameter_State::alpha,
                                        &Parameter_State::beta, &Parameter_State::gamma};
// These copies are empty in a default state, unlike accvolt_last, which starts as whole 100.
constexpr std::array constant_lasts = {&Parameter_State::a_last,    &Parameter_State::b_last,
                                       &Parameter_State::c_last,    &Parameter_State::alpha_last,
                                       &Parameter_State::beta_last, &Parameter_State::gamma_last};

using Texts = std::vector<std::pair<Entry, std::string>>;

// A parameter form: the texts of its entries, and the entries read, in order.
class Form {
 public:
  // The texts form a valid press for each tabled system, so a test names only what it changes. The
  // lengths and the angles all differ, which shows where a derived constant came from: a b of 0.4
  // must be a copy of a. The zeros for h and k differ from the state's defaults of 1, so storing
  // them is visible.
  Form() {
    set({{a, "0.4"},
         {b, "0.5"},
         {c, "0.6"},
         {alpha, "80"},
         {beta, "85"},
         {gamma, "95"},
         {incident_h, "0"},
         {incident_k, "0"},
         {incident_l, "1"},
         {accvolt, "200"},
         {cameraC, "1.5"},
         {spotD, "5"},
         {order, "3"}});
  }

  // Only the listed entries change; texts from an earlier set in the same test stay.
  void set(const Texts& texts) {
    for (const auto& [entry, text] : texts) {
      texts_[entry] = text;
    }
  }
  // A removed entry makes the reader return nullopt, which is a different case from an entry
  // holding an empty text.
  void remove(Entry entry) { texts_.erase(entry); }

  // The reader keeps a pointer to this form, so the form must outlive it. The request is logged
  // before the lookup, so a missing entry also appears in reads.
  Entry_Reader reader() {
    return [this](Entry entry) -> std::optional<std::string> {
      reads.push_back(entry);
      const auto found = texts_.find(entry);
      return found == texts_.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
  }

  std::vector<Entry> reads;

 private:
  std::map<Entry, std::string> texts_;
};

class Acceptance : public ::testing::Test {
 protected:
  // Neither the state nor the texts are reset here. Tests with several presses rely on this, and
  // those that need a fresh start assign a new Parameter_State themselves.
  Acceptance_Outcome press(Whole system_no, Whole bravais = 1) {
    state.System_No = system_no;
    state.bravais = bravais;
    form.reads.clear();
    return accept_parameters(state, form.reader());
  }

  // A stored constant must appear both in the value and in its _last copy.
  void expect_constant(Entry constant, const Number& expected) const {
    const auto i = static_cast<std::size_t>(constant);
    EXPECT_EQ(state.*constant_values[i], expected) << entry_widget_name(constant);
    EXPECT_EQ(state.*constant_lasts[i], expected) << entry_widget_name(constant);
  }

  // This holds only if no earlier press stored the constant in the same state: the value must
  // equal the default and the copy must still be empty.
  void expect_constant_untouched(Entry constant) const {
    const Parameter_State defaults;
    const auto i = static_cast<std::size_t>(constant);
    EXPECT_EQ(state.*constant_values[i], defaults.*constant_values[i])
        << entry_widget_name(constant);
    EXPECT_EQ(state.*constant_lasts[i], std::nullopt) << entry_widget_name(constant);
  }

  // The beam direction, voltage, camera constant, deviation and order of the default form.
  void expect_common_fields_stored() const {
    EXPECT_EQ(state.incident_h, 0);
    EXPECT_EQ(state.incident_k, 0);
    EXPECT_EQ(state.incident_l, 1);
    EXPECT_EQ(state.incident_h_last, 0);
    EXPECT_EQ(state.incident_k_last, 0);
    EXPECT_EQ(state.incident_l_last, 1);
    // "200" and "5" are typed without a point and still stored as floating; only the indices and
    // the order are whole numbers.
    EXPECT_EQ(state.accvolt, F(200));
    EXPECT_EQ(state.accvolt_last, F(200));
    EXPECT_EQ(state.cameraC, F(1.5));
    EXPECT_EQ(state.cameraC_last, F(1.5));
    EXPECT_EQ(state.spotD, F(5));
    EXPECT_EQ(state.spotD_last, F(5));
    EXPECT_EQ(state.hkl_order, 3);
    EXPECT_EQ(state.hkl_order_last, 3);
  }

  Parameter_State state;
  Form form;
};

// --- Which entries each code reads, and what it stores ---

struct System_Row {
  const char* name;
  Whole system_no;
  Whole bravais;
  // Only the lattice entries; the test appends the seven common ones that follow for each system.
  std::vector<Entry> lattice_reads;
  std::array<Number, 6> constants;  // a, b, c, alpha, beta, gamma after the press
};

// Makes failure messages name the row instead of dumping its bytes.
void PrintTo(const System_Row& row, std::ostream* os) {
  *os << row.name;
}

// Lengths and angles taken from another entry keep the floating kind, while angles fixed by the
// system are whole. Code 5 appears twice because the lattice code chooses its form: 1 reads a and
// alpha and copies each to its two partners, 8 reads a and c and fixes the angles at 90, 90 and
// 120.
const System_Row system_rows[] = {
    {"triclinic",
     1,
     1,
     {a, b, c, alpha, beta, gamma},
     {F(0.4), F(0.5), F(0.6), F(80), F(85), F(95)}},
    {"monoclinic", 2, 1, {a, b, c, beta}, {F(0.4), F(0.5), F(0.6), W(90), F(85), W(90)}},
    {"orthorhombic", 3, 1, {a, b, c}, {F(0.4), F(0.5), F(0.6), W(90), W(90), W(90)}},
    {"square", 4, 1, {a, c}, {F(0.4), F(0.4), F(0.6), W(90), W(90), W(90)}},
    {"rhombohedral", 5, 1, {a, alpha}, {F(0.4), F(0.4), F(0.4), F(80), F(80), F(80)}},
    {"trigonal_hexagonal_setting", 5, 8, {a, c}, {F(0.4), F(0.4), F(0.6), W(90), W(90), W(120)}},
    {"hexagonal", 6, 1, {a, c}, {F(0.4), F(0.4), F(0.6), W(90), W(90), W(120)}},
    {"cubic", 7, 6, {a}, {F(0.4), F(0.4), F(0.4), W(90), W(90), W(90)}},
};

class Accepted_System : public Acceptance, public ::testing::WithParamInterface<System_Row> {};

TEST_P(Accepted_System, ReadsItsEntriesInOrderAndStoresEveryKind) {
  const System_Row& row = GetParam();
  // Set before the press so that a handler overwriting them would show. The name contradicts the
  // code in each row but the cubic one.
  state.Crystal_System = "Cubic";
  state.RetryFlag = 1;
  state.midx = 0;

  ASSERT_EQ(press(row.system_no, row.bravais).kind, Kind::Accepted);

  // The whole sequence is compared, so a repeated, extra or misplaced read fails as well as a
  // missing one.
  std::vector<Entry> expected_reads = row.lattice_reads;
  expected_reads.insert(expected_reads.end(),
                        {incident_h, incident_k, incident_l, accvolt, cameraC, spotD, order});
  EXPECT_EQ(form.reads, expected_reads);
  for (std::size_t i = 0; i < lattice_constants.size(); ++i) {
    expect_constant(lattice_constants[i], row.constants[i]);
  }
  expect_common_fields_stored();
  // The codes, names, switches and loop flag belong to other handlers.
  EXPECT_EQ(state.System_No, row.system_no);
  EXPECT_EQ(state.bravais, row.bravais);
  EXPECT_EQ(state.Crystal_System, "Cubic");
  EXPECT_EQ(state.midx, 0);
  EXPECT_EQ(state.RetryFlag, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, Accepted_System, ::testing::ValuesIn(system_rows),
                         test::Row_Name());

// System 5 with a lattice code other than 1 or 8 reads no lattice constant and keeps them all.
TEST_F(Acceptance, TrigonalWithAnotherLatticeCodeLeavesTheConstants) {
  for (const Whole bravais : {2, 3, 4, 5, 6}) {
    // A fresh state for each code, as the common fields stored in the previous round would
    // otherwise satisfy the checks below.
    state = Parameter_State{};
    // A text that cannot convert would stop the press if a were read, so acceptance shows that it
    // is not.
    form.set({{a, "abc"}});
    ASSERT_EQ(press(5, bravais).kind, Kind::Accepted) << "bravais " << bravais;
    EXPECT_EQ(form.reads.front(), incident_h);
    for (const Entry constant : lattice_constants) {
      expect_constant_untouched(constant);
    }
    expect_common_fields_stored();
  }
}

// --- The outcome of a press ---

struct Press_Row {
  const char* name;
  Whole system_no;
  Whole bravais;
  Texts texts;  // changed from the valid form
  Kind kind;
  // Left empty for accepted rows. A refused or stopped row must give it, because the test
  // dereferences it to find the last entry that may be read.
  std::optional<Entry> entry = std::nullopt;
  const char* reason = nullptr;  // checked where given
};

void PrintTo(const Press_Row& row, std::ostream* os) {
  *os << row.name;
}

// Stopped means a text did not convert; Refused means a number broke a rule or lay beyond its
// type's range. Lengths, voltage and camera constant exclude 0, and angles exclude 0 and 180,
// while the deviation includes 0 and 100 and the order 1 and 10. Angles also have to close a cell:
// 10 + 10 is less than 170, so those three fail, and three times 120 is a flat 360, whereas three
// times 119.99 gives 359.97 and passes.
const Press_Row press_rows[] = {
    // Lattice constants.
    {"triclinic_obtuse_gamma",
     1,
     1,
     {{a, "1"}, {b, "1"}, {c, "1"}, {alpha, "90"}, {beta, "90"}, {gamma, "179.9"}},
     Kind::Accepted},
    {"triclinic_gamma_180",
     1,
     1,
     {{alpha, "90"}, {beta, "90"}, {gamma, "180"}},
     Kind::Refused,
     gamma,
     "gamma = 180.0 must lie strictly between 0 and 180 degrees"},
    {"triclinic_alpha_0", 1, 1, {{alpha, "0"}}, Kind::Refused, alpha},
    {"triclinic_beta_negative", 1, 1, {{beta, "-5"}}, Kind::Refused, beta},
    {"triclinic_b_0", 1, 1, {{b, "0"}}, Kind::Refused, b, "b = 0.0 nm must be greater than 0"},
    {"triclinic_first_broken_rule_named", 1, 1, {{a, "-1"}, {gamma, "200"}}, Kind::Refused, a},
    {"triclinic_angles_without_cell",
     1,
     1,
     {{alpha, "10"}, {beta, "10"}, {gamma, "170"}},
     Kind::Refused,
     alpha,
     "the angles alpha = 10.0, beta = 10.0, gamma = 170.0 admit no cell"},
    {"monoclinic_beta_180", 2, 1, {{beta, "180"}}, Kind::Refused, beta},
    {"monoclinic_reads_no_alpha", 2, 1, {{alpha, "abc"}, {gamma, "-1"}}, Kind::Accepted},
    {"orthorhombic_c_0", 3, 1, {{c, "0"}}, Kind::Refused, c},
    {"square_c_negative", 4, 1, {{c, "-2"}}, Kind::Refused, c},
    {"square_reads_no_b", 4, 1, {{b, "-1"}}, Kind::Accepted},
    {"rhombohedral_right_angle",
     5,
     1,
     {{alpha, "90"}},
     Kind::Refused,
     alpha,
     "alpha = 90.0 must differ from 90 degrees in the rhombohedral setting"},
    {"rhombohedral_right_angle_with_point", 5, 1, {{alpha, "90.0"}}, Kind::Refused, alpha},
    {"rhombohedral_near_right_angle", 5, 1, {{alpha, "89.99"}}, Kind::Accepted},
    {"rhombohedral_flat_at_120",
     5,
     1,
     {{alpha, "120"}},
     Kind::Refused,
     alpha,
     "the angles alpha = 120.0, beta = 120.0, gamma = 120.0 admit no cell"},
    {"rhombohedral_beyond_120", 5, 1, {{alpha, "150"}}, Kind::Refused, alpha},
    {"rhombohedral_below_120", 5, 1, {{alpha, "119.99"}}, Kind::Accepted},
    {"rhombohedral_180", 5, 1, {{alpha, "180"}}, Kind::Refused, alpha},
    {"rhombohedral_0", 5, 1, {{alpha, "0"}}, Kind::Refused, alpha},
    {"hexagonal_setting_c_0", 5, 8, {{c, "0"}}, Kind::Refused, c},
    {"hexagonal_a_negative", 6, 1, {{a, "-0.1"}}, Kind::Refused, a},
    {"cubic_a_negative_zero",
     7,
     1,
     {{a, "-0"}},
     Kind::Refused,
     a,
     "a = -0.0 nm must be greater than 0"},
    {"cubic_a_underflows_to_0", 7, 1, {{a, "1e-400"}}, Kind::Refused, a},
    // Beam direction.
    {"beam_0_0_0",
     7,
     1,
     {{incident_l, "0"}},
     Kind::Refused,
     incident_h,
     "incident beam direction [0 0 0] must have an index other than 0"},
    {"beam_signed_zeros",
     7,
     1,
     {{incident_h, "-0"}, {incident_k, "+0"}, {incident_l, " 0 "}},
     Kind::Refused,
     incident_h},
    {"beam_minus_1_2_0",
     7,
     1,
     {{incident_h, "-1"}, {incident_k, "2"}, {incident_l, "0"}},
     Kind::Accepted},
    {"beam_large", 7, 1, {{incident_h, "123456789"}}, Kind::Accepted},
    // Voltage and camera constant.
    {"voltage_0",
     7,
     1,
     {{accvolt, "0"}},
     Kind::Refused,
     accvolt,
     "accvolt = 0.0 kV must be greater than 0"},
    {"voltage_negative", 7, 1, {{accvolt, "-100"}}, Kind::Refused, accvolt},
    {"voltage_large", 7, 1, {{accvolt, "1e6"}}, Kind::Accepted},
    {"camera_0", 7, 1, {{cameraC, "0"}}, Kind::Refused, cameraC},
    {"camera_negative",
     7,
     1,
     {{cameraC, "-1"}},
     Kind::Refused,
     cameraC,
     "cameraC = -1.0 m must be greater than 0"},
    // Deviation.
    {"deviation_0", 7, 1, {{spotD, "0"}}, Kind::Accepted},
    {"deviation_100", 7, 1, {{spotD, "1e2"}}, Kind::Accepted},
    {"deviation_below_0", 7, 1, {{spotD, "-0.5"}}, Kind::Refused, spotD},
    {"deviation_above_100",
     7,
     1,
     {{spotD, "100.5"}},
     Kind::Refused,
     spotD,
     "spotD = 100.5 % must lie between 0 and 100"},
    // Order.
    {"order_1", 7, 1, {{order, "1"}}, Kind::Accepted},
    {"order_10", 7, 1, {{order, "10"}}, Kind::Accepted},
    {"order_0", 7, 1, {{order, "0"}}, Kind::Refused, order},
    {"order_11",
     7,
     1,
     {{order, "11"}},
     Kind::Refused,
     order,
     "hkl_order = 11 must lie between 1 and 10"},
    {"order_negative", 7, 1, {{order, "-1"}}, Kind::Refused, order},
    // Texts that do not convert.
    {"decimal_comma",
     7,
     1,
     {{a, "0,5"}},
     Kind::Stopped,
     a,
     "a_in holds \"0,5\", which is not a number"},
    {"empty_voltage", 7, 1, {{accvolt, ""}}, Kind::Stopped, accvolt},
    {"order_with_point_zero",
     7,
     1,
     {{order, "2.0"}},
     Kind::Stopped,
     order,
     "order_in holds \"2.0\", which is not a whole number"},
    {"order_with_fraction", 7, 1, {{order, "2.5"}}, Kind::Stopped, order},
    {"index_with_exponent", 7, 1, {{incident_k, "1e1"}}, Kind::Stopped, incident_k},
    // Numbers beyond their conversion's range.
    {"length_beyond_double",
     1,
     1,
     {{c, "1e999"}},
     Kind::Refused,
     c,
     "c_in holds \"1e999\", which lies beyond the range of a double"},
    {"angle_beyond_double", 5, 1, {{alpha, "-1e400"}}, Kind::Refused, alpha},
    {"index_beyond_64_bits",
     7,
     1,
     {{incident_k, "99999999999999999999"}},
     Kind::Refused,
     incident_k,
     "incident_k_in holds \"99999999999999999999\", which lies beyond the range of a 64-bit "
     "whole number"},
    {"order_beyond_64_bits", 7, 1, {{order, "-9223372036854775809"}}, Kind::Refused, order},
};

class Press_Outcome : public Acceptance, public ::testing::WithParamInterface<Press_Row> {};

TEST_P(Press_Outcome, EndsAtTheRightEntryAndReadsNothingAfter) {
  const Press_Row& row = GetParam();
  form.set(row.texts);
  const Acceptance_Outcome outcome = press(row.system_no, row.bravais);

  EXPECT_EQ(outcome.kind, row.kind);
  EXPECT_EQ(outcome.entry, row.entry);
  // Rows without a reason still require some text whenever the press was not accepted.
  if (row.reason != nullptr) {
    EXPECT_EQ(outcome.reason, row.reason);
  } else if (row.kind != Kind::Accepted) {
    EXPECT_FALSE(outcome.reason.empty());
  }
  // The computation's rules admit what RUN accepts and refuse what it refuses by a value; the
  // rhombohedral right angle is a rule of the catalogue's row, and a text beyond a double's range
  // stores nothing.
  const bool by_value = outcome.reason.find("rhombohedral") == std::string::npos &&
                        outcome.reason.find("beyond the range") == std::string::npos;
  // The comparison with a refusal works because a value that breaks a rule stays stored: an order
  // of 11 is in the state when check_request looks at it. Stopped rows are left out, since their
  // text never reached the state.
  if (row.kind == Kind::Accepted) {
    EXPECT_EQ(check_request(request_from_state(state)), std::nullopt);
  } else if (row.kind == Kind::Refused && by_value) {
    EXPECT_NE(check_request(request_from_state(state)), std::nullopt);
  }
  // Guards the call to back() below, which is undefined on an empty vector.
  ASSERT_FALSE(form.reads.empty());
  if (row.kind == Kind::Accepted) {
    EXPECT_EQ(form.reads.back(), order);
    return;
  }
  // A press ends at its entry; a refused group ends after its own entries.
  Entry last_allowed = *row.entry;
  // The lattice rules run after the group is read, so a triclinic beta of -5 is named although
  // gamma was read too. Likewise a zero beam names incident_h after all three indices. This is an
  // upper bound only: a length beyond a double's range ends earlier, which a separate test checks
  // exactly.
  if (row.kind == Kind::Refused && *row.entry <= gamma) {
    last_allowed = gamma;
  } else if (row.kind == Kind::Refused && *row.entry == incident_h) {
    last_allowed = incident_l;
  }
  for (const Entry read : form.reads) {
    EXPECT_LE(read, last_allowed) << entry_widget_name(read) << " read";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Press_Outcome, ::testing::ValuesIn(press_rows), test::Row_Name());

TEST(Entry_Widget_Name, NamesEveryEntry) {
  // These names appear in reasons about a text, such as "a_in holds", while reasons about a value
  // use the parameter's own name: the order is order_in in the one and hkl_order in the other.
  const std::pair<Entry, std::string_view> rows[] = {
      {a, "a_in"},
      {b, "b_in"},
      {c, "c_in"},
      {alpha, "alpha_in"},
      {beta, "beta_in"},
      {gamma, "gamma_in"},
      {incident_h, "incident_h_in"},
      {incident_k, "incident_k_in"},
      {incident_l, "incident_l_in"},
      {accvolt, "accvolt_in"},
      {cameraC, "cameraC_in"},
      {spotD, "spotD_in"},
      {order, "order_in"},
  };
  for (const auto& [entry, name] : rows) {
    EXPECT_EQ(entry_widget_name(entry), name);
  }
}

// --- What an unfinished press leaves in the state ---

TEST_F(Acceptance, RefusedRhombohedralRightAngleStaysStored) {
  form.set({{a, "0.7"}, {alpha, "90"}});
  // The rule is checked after storing, so a has already been copied to b and c, and alpha to beta
  // and gamma, when the press is refused.
  ASSERT_EQ(press(5, 1).kind, Kind::Refused);
  expect_constant(a, F(0.7));
  expect_constant(b, F(0.7));
  expect_constant(c, F(0.7));
  expect_constant(alpha, F(90));
  expect_constant(beta, F(90));
  expect_constant(gamma, F(90));
  EXPECT_EQ(field_text(state.alpha_last), "90.0");
  // These are the defaults; the form holds 0 and 200, so the press did not reach the beam or the
  // voltage.
  EXPECT_EQ(state.incident_h, 1);
  EXPECT_EQ(state.accvolt, W(100));
}

TEST_F(Acceptance, AnglesWithoutCellStayStored) {
  form.set({{alpha, "10"}, {beta, "10"}, {gamma, "170"}});
  // No single angle is out of range here. The check needs all three together, so gamma is read and
  // stored before the refusal.
  ASSERT_EQ(press(1).kind, Kind::Refused);
  expect_constant(a, F(0.4));
  expect_constant(alpha, F(10));
  expect_constant(gamma, F(170));
  EXPECT_EQ(form.reads.back(), gamma);
}

TEST_F(Acceptance, TypedAndFixedRightAnglesShowDifferently) {
  form.set({{alpha, "90"}, {beta, "90"}, {gamma, "90"}});
  ASSERT_EQ(press(1).kind, Kind::Accepted);
  EXPECT_EQ(field_text(state.alpha_last), "90.0");
  EXPECT_EQ(header_text(state.gamma), "90.0");
  // The same texts pressed as monoclinic: alpha and gamma are no longer read, and the fixed whole
  // 90 replaces the typed 90.0. Beta is still read and keeps its point.
  ASSERT_EQ(press(2).kind, Kind::Accepted);
  EXPECT_EQ(field_text(state.alpha_last), "90");
  EXPECT_EQ(header_text(state.gamma), "90");
  EXPECT_EQ(header_text(state.beta), "90.0");
}

TEST_F(Acceptance, RefusedVoltageIsStoredAndLaterGroupsAreNot) {
  form.set({{accvolt, "0"}});
  ASSERT_EQ(press(7).kind, Kind::Refused);
  // The value is stored before its rule is checked, so the refused 0 replaces the default in both
  // fields.
  EXPECT_EQ(state.accvolt, F(0));
  EXPECT_EQ(state.accvolt_last, F(0));
  EXPECT_EQ(field_text(state.accvolt_last), "0.0");
  expect_constant(a, F(0.4));
  EXPECT_EQ(state.incident_l_last, 1);
  EXPECT_EQ(state.incident_h, 0);
  // The voltage is judged before the next entry is read, so the camera constant, the deviation and
  // the order still hold their defaults.
  const Parameter_State defaults;
  EXPECT_EQ(state.cameraC, defaults.cameraC);
  EXPECT_EQ(state.cameraC_last, defaults.cameraC_last);
  EXPECT_EQ(state.spotD, defaults.spotD);
  EXPECT_EQ(state.spotD_last, defaults.spotD_last);
  EXPECT_EQ(state.hkl_order, defaults.hkl_order);
  EXPECT_EQ(state.hkl_order_last, defaults.hkl_order_last);
}

// A refused group keeps every value it read, the failing one included, with its copy.
TEST_F(Acceptance, RefusedGroupsKeepWhatTheyRead) {
  const Parameter_State defaults;

  form.set({{incident_h, "0"}, {incident_k, "0"}, {incident_l, "0"}});
  ASSERT_EQ(press(7).kind, Kind::Refused);
  EXPECT_EQ(state.incident_l, 0);
  EXPECT_EQ(state.incident_l_last, 0);
  EXPECT_EQ(state.accvolt, defaults.accvolt);

  // The form still holds 0 for h and k from the set above, so an l of 1 is enough to make the beam
  // valid and let the press go on to the deviation.
  form.set({{incident_l, "1"}, {spotD, "-0.5"}});
  ASSERT_EQ(press(7).kind, Kind::Refused);
  EXPECT_EQ(state.spotD, F(-0.5));
  EXPECT_EQ(state.spotD_last, F(-0.5));
  // The state is shared by the presses, so a default here shows that neither of the first two
  // reached the order.
  EXPECT_EQ(state.hkl_order, defaults.hkl_order);

  // Replaces the failing deviation so that the press gets as far as the order, the last entry
  // read.
  form.set({{spotD, "5"}, {order, "11"}});
  ASSERT_EQ(press(7).kind, Kind::Refused);
  EXPECT_EQ(state.hkl_order, 11);
  EXPECT_EQ(state.hkl_order_last, 11);
  EXPECT_EQ(state.midx, defaults.midx);
}

TEST_F(Acceptance, EmptyVoltageStopsAfterLatticeAndBeam) {
  form.set({{accvolt, ""}});
  // A text that does not convert leaves the voltage and its copy at whole 100, unlike the refused
  // "0", which is stored. By then the cubic press has copied a to c and stored the beam.
  const Acceptance_Outcome outcome = press(7);
  ASSERT_EQ(outcome.kind, Kind::Stopped);
  EXPECT_EQ(outcome.text, "");
  expect_constant(c, F(0.4));
  EXPECT_EQ(state.incident_h_last, 0);
  EXPECT_EQ(state.incident_l, 1);
  EXPECT_EQ(state.accvolt, W(100));
  EXPECT_EQ(state.accvolt_last, W(100));
}

TEST_F(Acceptance, OrderThatIsNotWholeStopsAfterEverythingBefore) {
  // Even 2.0, whose value is whole, is turned down, because the order is read as a whole number
  // and takes no decimal point.
  for (const char* text : {"2.0", "2.5"}) {
    // Without the reset, values stored for the first text would satisfy the checks for the second.
    state = Parameter_State{};
    form.set({{order, text}});
    const Acceptance_Outcome outcome = press(1);
    ASSERT_EQ(outcome.kind, Kind::Stopped) << text;
    EXPECT_EQ(outcome.text, text);
    expect_constant(gamma, F(95));
    EXPECT_EQ(state.incident_l, 1);
    EXPECT_EQ(state.accvolt, F(200));
    EXPECT_EQ(state.cameraC_last, F(1.5));
    EXPECT_EQ(state.spotD, F(5));
    // The default of 5 remains, not the 3 of the standard form or the 2 that a cut-off fraction
    // would give.
    EXPECT_EQ(state.hkl_order, 5);
    EXPECT_EQ(state.hkl_order_last, 5);
  }
}

TEST_F(Acceptance, WhiteSpaceAroundNumbersIsAccepted) {
  // The padding covers blanks, a tab and a newline on either side. The numbers are those of the
  // default form, so the common check applies unchanged.
  form.set({{a, " 0.4\t"}, {incident_l, "\n1 "}, {accvolt, "  200"}, {order, "3  "}});
  ASSERT_EQ(press(7).kind, Kind::Accepted);
  expect_constant(a, F(0.4));
  expect_common_fields_stored();
}

TEST_F(Acceptance, DecimalCommaStopsBeforeAnythingIsStored) {
  // The entry a is read first and fails at conversion, so no constant has been stored yet and no
  // other entry is asked for.
  form.set({{a, "0,5"}});
  const Acceptance_Outcome outcome = press(7);
  ASSERT_EQ(outcome.kind, Kind::Stopped);
  EXPECT_EQ(outcome.text, "0,5");
  EXPECT_EQ(form.reads, std::vector<Entry>{a});
  for (const Entry constant : lattice_constants) {
    expect_constant_untouched(constant);
  }
}

TEST_F(Acceptance, RefusedPressThenCorrectedOne) {
  form.set({{a, "0.3"}, {alpha, "90"}, {accvolt, "300"}});
  ASSERT_EQ(press(5, 1).kind, Kind::Refused);
  // The first press ended at the right angle, so the 300 typed for the voltage was not taken.
  EXPECT_EQ(state.accvolt, W(100));

  // The refused press left 0.3 and 90 in the state. The corrected one must overwrite each of them,
  // including the copies in c and gamma.
  form.set({{a, "0.35"}, {alpha, "60"}, {accvolt, "200"}});
  ASSERT_EQ(press(5, 1).kind, Kind::Accepted);
  expect_constant(a, F(0.35));
  expect_constant(c, F(0.35));
  expect_constant(alpha, F(60));
  expect_constant(gamma, F(60));
  expect_common_fields_stored();
}

// The stage-1 OK changes System_No while the form of the earlier code stays on screen.
TEST_F(Acceptance, FormBuiltForOtherCodesStopsAtTheFirstMissingEntry) {
  form.remove(b);  // a cubic form has entries for a only
  form.remove(c);
  form.remove(alpha);
  form.remove(beta);
  form.remove(gamma);
  // Code 1 calls for all six constants. A missing entry stops the press instead of refusing it; a
  // is already stored because each constant goes into the state as it is read, and the failed
  // request for b is logged.
  const Acceptance_Outcome outcome = press(1);
  ASSERT_EQ(outcome.kind, Kind::Stopped);
  EXPECT_EQ(outcome.entry, b);
  EXPECT_EQ(outcome.text, "");
  EXPECT_EQ(outcome.reason, "the form has no entry b_in");
  expect_constant(a, F(0.4));
  expect_constant_untouched(b);
  EXPECT_EQ(form.reads, (std::vector<Entry>{a, b}));
}

TEST_F(Acceptance, FormWithAFixedAngleStopsWhereAnEntryIsCalledFor) {
  form.remove(alpha);  // a monoclinic form shows alpha and gamma as fixed labels
  form.remove(gamma);
  // Code 1 reads the three lengths before the angles, so c is stored by the time alpha turns out
  // to be missing.
  const Acceptance_Outcome outcome = press(1);
  ASSERT_EQ(outcome.kind, Kind::Stopped);
  EXPECT_EQ(outcome.entry, alpha);
  expect_constant(c, F(0.6));
  expect_constant_untouched(alpha);
}

TEST_F(Acceptance, FloatingBeyondRangeIsRefusedWithoutStoringIt) {
  form.set({{c, "1e999"}});
  // A number beyond the range has no value to store, so c keeps its default. The press ends at c
  // itself, whereas a length that breaks a rule is refused only after the whole lattice group is
  // read.
  const Acceptance_Outcome outcome = press(1);
  ASSERT_EQ(outcome.kind, Kind::Refused);
  EXPECT_EQ(outcome.entry, c);
  expect_constant(a, F(0.4));
  expect_constant(b, F(0.5));
  expect_constant_untouched(c);
  EXPECT_EQ(form.reads.back(), c);
}

TEST_F(Acceptance, WholeBeyondRangeIsRefusedWithoutStoringIt) {
  // The indices are stored one at a time: 7 replaces the default h, while k keeps its default of 1
  // and l is not read.
  form.set({{incident_h, "7"}, {incident_k, "99999999999999999999"}});
  ASSERT_EQ(press(7).kind, Kind::Refused);
  EXPECT_EQ(state.incident_h, 7);
  EXPECT_EQ(state.incident_h_last, 7);
  EXPECT_EQ(state.incident_k, 1);
  EXPECT_EQ(state.incident_k_last, 1);
  EXPECT_EQ(form.reads.back(), incident_k);
}

TEST_F(Acceptance, VoltageBeyondRangeLeavesTheVoltage) {
  // Compare the voltage of 0, which converts and is therefore stored before it is refused.
  form.set({{accvolt, "1e400"}});
  ASSERT_EQ(press(7).kind, Kind::Refused);
  EXPECT_EQ(state.accvolt, W(100));
  EXPECT_EQ(state.accvolt_last, W(100));
}

TEST_F(Acceptance, UnknownSystemCodeIsRefusedWithoutReading) {
  // The system code decides which entries to read, so an unknown one is refused before the first
  // request and there is no entry to name.
  const Acceptance_Outcome outcome = press(0);
  EXPECT_EQ(outcome.kind, Kind::Refused);
  EXPECT_EQ(outcome.entry, std::nullopt);
  EXPECT_EQ(outcome.reason, "no lattice system has the code 0");
  EXPECT_TRUE(form.reads.empty());
}

TEST_F(Acceptance, PhasesRunAlone) {
  // The phases are called directly, without press, so the code is set by hand and the log is empty
  // only because the form is new.
  state.System_No = system_code::square;
  EXPECT_EQ(accept_lattice_constants(state, form.reader()).kind, Kind::Accepted);
  EXPECT_EQ(form.reads, (std::vector<Entry>{a, c}));
  expect_constant(b, F(0.4));

  // This form lacks all six constants, so the common phase can be accepted only if it asks for
  // none of them. Having its own log, it also shows that the phase begins with the beam.
  Form common_only;
  for (const Entry constant : lattice_constants) {
    common_only.remove(constant);
  }
  EXPECT_EQ(accept_common_fields(state, common_only.reader()).kind, Kind::Accepted);
  EXPECT_EQ(common_only.reads.front(), incident_h);
  expect_common_fields_stored();
}

}  // namespace
}  // namespace orlenta
