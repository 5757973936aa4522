/*
 * Builds the parameter state from option values, with a crystal structure, if there is one, in
 * place of the built-in defaults. parse_state settles the system and lattice codes first, because
 * they decide which lattice constants may be given. It then gathers a text for each entry, from
 * the option or the default, and hands them to accept_parameters. Failures travel as Result values
 * with a finished message until state_from_options throws them as Cli_Error.
 * structure_from_options reads the structure that the others take.
 */
#include "tools/pattern_state.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "base/result.h"
#include "crystal/crystal_catalogue.h"
#include "session/name_setting.h"
#include "session/parameter_acceptance.h"
#include "session/stored_texts.h"
#include "session/structure_attachment.h"
#include "structure/read_cif.h"
#include "tools/lattice_choice.h"

namespace orlenta {

namespace {

struct Codes {
  Whole system_no = system_code::triclinic;
  Whole bravais = lattice_code::primitive;
};

// The code must have a name in the catalogue, as the result is dereferenced directly.
std::string system_label(Whole system_no) {
  return std::string(*system_name(system_no));
}

Result<Codes> parse_codes(const Option_Values& given, const Parameter_State& defaults,
                          bool from_structure) {
  Codes codes{defaults.System_No, defaults.bravais};
  if (from_structure) {
    // With a structure either option is refused, even when it names what the file already sets.
    for (const std::string_view option : {"system", "lattice"}) {
      if (const std::string* text = find_option(given, option)) {
        return failure(option_error(option, *text,
                                    "not with --cif: the structure sets the lattice system and "
                                    "the lattice"));
      }
    }
    return codes;
  }
  const std::string* system_text = find_option(given, "system");
  if (system_text) {
    const auto system_no = parse_system(*system_text);
    if (!system_no) {
      return failure(option_error("system", *system_text,
                                  "not a lattice system (" + system_choices_text() + ")"));
    }
    codes.system_no = *system_no;
    // A given system replaces the default lattice with its own first one, since the default may
    // not be offered there. This has to happen before --lattice is read, which can then override
    // it.
    codes.bravais = offered_lattices(codes.system_no).front();
  }
  const std::string* lattice_text = find_option(given, "lattice");
  if (!lattice_text) {
    return codes;
  }
  const auto lattice = parse_lattice(*lattice_text);
  if (!lattice) {
    return failure(
        option_error("lattice", *lattice_text, "not a lattice (" + lattice_choices_text() + ")"));
  }
  const auto offered = offered_lattices(codes.system_no);
  const bool is_offered = std::find(offered.begin(), offered.end(), lattice->code) != offered.end();
  // Without --system the lattice is judged against the default system. The flag is tested beside
  // the code: a rhombohedral choice is refused outside trigonal even where its code is offered.
  if (!is_offered || (lattice->rhombohedral && codes.system_no != system_code::trigonal)) {
    return failure(option_error("lattice", *lattice_text,
                                "not offered by the " + system_label(codes.system_no) +
                                    " system, which offers " +
                                    offered_lattices_text(codes.system_no)));
  }
  codes.bravais = lattice->code;
  return codes;
}

struct Entry_Option {
  Entry entry;
  std::string_view option;
};

// The first six rows must stay the lattice constants, because constant_options takes them by
// position. Three rows share "zone", as that one option fills three entries.
constexpr std::array<Entry_Option, 13> entry_options{{
    {Entry::a, "a"},
    {Entry::b, "b"},
    {Entry::c, "c"},
    {Entry::alpha, "alpha"},
    {Entry::beta, "beta"},
    {Entry::gamma, "gamma"},
    {Entry::incident_h, "zone"},
    {Entry::incident_k, "zone"},
    {Entry::incident_l, "zone"},
    {Entry::accvolt, "voltage"},
    {Entry::cameraC, "camera"},
    {Entry::spotD, "deviation"},
    {Entry::order, "order"},
}};

// The lattice constants a..gamma lead the table.
constexpr auto constant_options = std::span<const Entry_Option>(entry_options).first<6>();

std::string_view option_of(Entry entry) {
  for (const auto& row : entry_options) {
    if (row.entry == entry) {
      return row.option;
    }
  }
  return {};
}

// What each entry of the form would hold: the option's text, or the default value's text.
using Entry_Texts = std::map<Entry, std::string>;

Result<Entry_Texts> entry_texts(const Option_Values& given, const Parameter_State& defaults) {
  Entry_Texts texts;
  for (const auto& row : entry_options) {
    texts[row.entry] = stored_texts(defaults, row.entry).value;
  }
  for (const auto& row : entry_options) {
    const std::string* text = find_option(given, row.option);
    // Zone is kept out of this loop, or a text such as "1,0,0" would land whole in all three index
    // entries. It is split below.
    if (text && row.option != "zone") {
      texts[row.entry] = *text;
    }
  }
  if (const std::string* zone = find_option(given, "zone")) {
    const std::vector<std::string> pieces = split_list(*zone, ',');
    // Only the number of pieces is checked here: "1,1" fails, while "1,x,0" goes on to
    // accept_parameters with the other texts.
    if (pieces.size() != 3) {
      return failure(
          option_error("zone", *zone, "expected three whole numbers H,K,L separated by commas"));
    }
    texts[Entry::incident_h] = pieces[0];
    texts[Entry::incident_k] = pieces[1];
    texts[Entry::incident_l] = pieces[2];
  }
  return texts;
}

// A lattice constant given as an option must be one that RUN reads for these codes: the
// catalogue's rules tell which the system fixes or ties.
Status refuse_fixed_constants(const Option_Values& given, const Codes& codes) {
  const std::optional<Cell_Rules> rules = cell_rules(codes.system_no, codes.bravais);
  if (!rules) {
    return {};
  }
  std::string lattice = system_label(codes.system_no) + " system";
  if (offered_lattices(codes.system_no).size() > 1) {
    lattice += " (" + std::string(*lattice_name(codes.bravais)) + ")";
  }
  for (const auto& row : constant_options) {
    const std::string* text = find_option(given, row.option);
    const Cell_Constant constant = constant_of(row.entry);
    const Constant_Rule& rule = rules->rules[static_cast<std::size_t>(constant)];
    // A given constant that is not free is refused even if it equals the value the rule sets, such
    // as alpha 90 where alpha is fixed at 90. The first one in table order is reported.
    if (!text || rule.kind == Constant_Rule::Kind::free) {
      continue;
    }
    const std::string name(row.option);
    std::string why;
    if (rule.kind == Constant_Rule::Kind::fixed) {
      why = "the " + lattice + " fixes " + name + " at " + field_text(rule.fixed_degrees) +
            (is_angle(constant) ? " degrees" : " nm");
    } else {
      why = "the " + lattice + " ties " + name + " to " + std::string(constant_name(rule.source));
    }
    return failure(option_error(row.option, *text, why));
  }
  return {};
}

bool is_angle_entry(Entry entry) {
  return entry == Entry::alpha || entry == Entry::beta || entry == Entry::gamma;
}

// Looks for what to blame in three steps: the refused entry's own option if it was given, then the
// angles that were given, and last the default value itself.
std::string outcome_message(const Acceptance_Outcome& outcome, const Option_Values& given,
                            const Entry_Texts& texts) {
  const std::string rule = outcome.reason.empty() ? "out of range" : outcome.reason;
  if (!outcome.entry) {
    return rule;
  }
  const std::string_view option = option_of(*outcome.entry);
  if (const std::string* text = find_option(given, option)) {
    return option_error(option, *text, rule);
  }
  // The rules on the angles read all three: the angles given are to blame.
  if (is_angle_entry(*outcome.entry)) {
    // With --alpha given and gamma refused at its default, the message names alpha, since gamma
    // was not typed.
    constexpr std::array<std::string_view, 3> angles{"alpha", "beta", "gamma"};
    if (const std::string named = given_options_text(given, angles); !named.empty()) {
      return named + ": " + rule;
    }
  }
  std::string value = texts.at(*outcome.entry);
  // The three entries are joined again so that the message shows the zone as the option takes it,
  // such as 1,1,1, and not one index alone.
  if (option == "zone") {
    value = texts.at(Entry::incident_h) + "," + texts.at(Entry::incident_k) + "," +
            texts.at(Entry::incident_l);
  }
  return default_option_error(option, value, rule);
}

// Whether any option that sets a parameter of the state is given.
bool has_parameter_option(const Option_Values& given) {
  return find_option(given, "system") || find_option(given, "lattice") ||
         std::any_of(entry_options.begin(), entry_options.end(),
                     [&](const Entry_Option& row) { return find_option(given, row.option); });
}

}  // namespace

Result<Parameter_State> parse_state(const Option_Values& given,
                                    const Crystal_Structure* structure) {
  Parameter_State defaults;
  if (structure) {
    // The file's codes and cell take the place of the defaults, as opening it in the window does.
    Structure_Attachment attachment;
    // The attachment ends with this block; what lasts is what the call does to `defaults`.
    attach_structure(attachment, defaults, *structure);
  }
  // A copy, because entry_texts still reads the defaults after the new codes are in `state`.
  Parameter_State state = defaults;
  // With just options such as --format or --dpi given, the defaults are returned as they are,
  // without a trip through text and accept_parameters.
  if (!has_parameter_option(given)) {
    return state;
  }
  const Result<Codes> codes = parse_codes(given, defaults, structure != nullptr);
  if (!codes) {
    return failure(codes.error());
  }
  state.System_No = codes.value().system_no;
  state.bravais = codes.value().bravais;
  // This comes before accept_parameters so that a constant the system fixes or ties is refused
  // with the rule that binds it.
  if (const Status constants = refuse_fixed_constants(given, codes.value()); !constants) {
    return failure(constants.error());
  }
  const Result<Entry_Texts> texts = entry_texts(given, defaults);
  if (!texts) {
    return failure(texts.error());
  }
  // at() throws for an entry without a text, so whatever entry accept_parameters asks for needs a
  // row in entry_options.
  const Acceptance_Outcome outcome = accept_parameters(
      state, [&](Entry entry) -> std::optional<std::string> { return texts.value().at(entry); });
  if (outcome.kind != Acceptance_Outcome::Kind::Accepted) {
    return failure(outcome_message(outcome, given, texts.value()));
  }
  return state;
}

Parameter_State state_from_options(const Option_Values& given, const Crystal_Structure* structure) {
  Result<Parameter_State> state = parse_state(given, structure);
  if (!state) {
    throw Cli_Error(state.error());
  }
  return std::move(state).value();
}

std::optional<Crystal_Structure> structure_from_options(const Option_Values& given) {
  const std::string* path = find_option(given, "cif");
  const std::string* block = find_option(given, "block");
  if (!path) {
    // A block without a file is an error, so the option is not ignored in silence.
    if (block) {
      throw Cli_Error(option_error("block", *block, "names a block of the --cif file; no --cif"));
    }
    return std::nullopt;
  }
  Result<Crystal_Structure> read =
      read_cif_file(*path, block ? std::optional<std::string>(*block) : std::nullopt);
  if (!read) {
    throw Cli_Error(option_error("cif", *path, read.error()));
  }
  return std::move(read).value();
}

}  // namespace orlenta
