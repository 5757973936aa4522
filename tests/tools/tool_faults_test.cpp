#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli_run.h"
#include "recorded_fcc.h"
#include "table_rows.h"
#include "tools/cli_options.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;  // found by argument-dependent lookup for the rows here

using test::Cli_Run;

// A failure thrown inside a tool, as the boundary sees it.
struct Thrown_Case {
  const char* name;
  std::function<void()> thrown;
  std::string message;  // what the line on standard error holds
};

class Tool_Boundary : public ::testing::TestWithParam<Thrown_Case> {};

TEST_P(Tool_Boundary, EveryFailureIsOneLineAndStatusTwo) {
  std::ostringstream err;
  const int status = run_at_boundary("orlenta-index", err, [] {
    GetParam().thrown();
    return 0;
  });
  EXPECT_EQ(status, cli_error_status);
  const std::string text = err.str();
  EXPECT_TRUE(text.starts_with("orlenta-index: ")) << text;
  EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, Tool_Boundary,
    ::testing::Values(
        Thrown_Case{"invalid_command_line", [] { throw Cli_Error("--a 'x': not a number"); },
                    "--a 'x': not a number"},
        Thrown_Case{"allocation_refused", [] { throw std::bad_alloc(); }, "out of memory"},
        Thrown_Case{"array_too_long", [] { throw std::bad_array_new_length(); }, "out of memory"},
        Thrown_Case{"length_beyond_a_vector",
                    [] { std::vector<double>().reserve(std::vector<double>().max_size() + 1); },
                    "unexpected failure"},
        Thrown_Case{"other_exception", [] { throw std::runtime_error("broken"); },
                    "unexpected failure: broken"}),
    test::Row_Name{});

// A search that holds every candidate of the widest tolerances, in a process whose address
// space is limited: the allocation that fails ends the run with status 2 and a message, not
// with an abort. The sanitizers reserve more address space than any such limit leaves.
TEST(Tool_Process, OutOfMemoryIsStatusTwoWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  QProcess process;
  process.start(QStringLiteral("/bin/bash"),
                {"-c", "ulimit -v 400000; exec \"$0\" \"$@\"", QStringLiteral(ORLENTA_INDEX_TOOL),
                 "--a", "5", "--b", "5", "--c", "5", "--r", "5,5", "--angle", "60", "--r-tolerance",
                 "50", "--angle-tolerance", "90", "--top", "2147483647"});
  ASSERT_TRUE(process.waitForFinished(120000));
  const QString err = QString::fromUtf8(process.readAllStandardError());
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(process.exitCode(), 2) << err.toStdString();
  EXPECT_TRUE(err.startsWith("orlenta-index: out of memory")) << err.toStdString();
}

// Every numeric option at the far ends of a double and past a whole number: the tool either
// runs or names that option with its value.
struct Extreme_Case {
  std::string name;
  bool index;                     // orlenta-index, else orlenta-pattern
  std::string option;             // without the dashes
  std::string value_form;         // the value, with '@' where the extreme number goes
  std::vector<std::string> base;  // the other options of the run
  bool image = false;             // with the recording of the suite
};

constexpr std::array<const char*, 10> extremes{"1e-308",
                                               "1e308",
                                               "-0",
                                               "nan",
                                               "inf",
                                               "-inf",
                                               "4.9e-324",
                                               "1e-320",
                                               "99999999999999999999",
                                               "-99999999999999999999"};

const std::vector<std::string> two_spots = {"--r", "5,5", "--angle", "60"};

class Numeric_Option_Extremes : public test::Recorded_Fcc_Suite,
                                public ::testing::WithParamInterface<Extreme_Case> {};

TEST_P(Numeric_Option_Extremes, RunOrNameTheOption) {
  const Extreme_Case& row = GetParam();
  for (const char* extreme : extremes) {
    std::string value = row.value_form;
    value.replace(value.find('@'), 1, extreme);
    std::vector<std::string> arguments = row.base;
    if (row.image) {
      arguments.insert(arguments.end(), {"--image", tiff_path});
    }
    // "--option=value", so that a value with a leading minus is no option.
    arguments.push_back("--" + row.option + "=" + value);
    const Cli_Run run = row.index ? test::run_index(arguments) : test::run_pattern(arguments);
    if (run.status == 0) {
      continue;
    }
    EXPECT_EQ(run.status, 2) << value;
    EXPECT_NE(run.err.find("--" + row.option + " '" + value + "'"), std::string::npos)
        << row.option << " " << value << ": " << run.err;
  }
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<Extreme_Case> extreme_cases() {
  std::vector<Extreme_Case> cases;
  const std::vector<std::string> at_scale = joined(test::fcc_options, {"--scale", "0.05"});
  for (const bool index : {false, true}) {
    const std::string tool = index ? "index_" : "pattern_";
    const std::vector<std::string> base = index ? two_spots : std::vector<std::string>{};
    // The triclinic cell reads every constant; the monoclinic one a, b, c and beta; the cubic
    // one a alone.
    for (const char* system : {"triclinic", "monoclinic", "cubic"}) {
      for (const char* option : {"a", "b", "c", "alpha", "beta", "gamma", "voltage", "camera"}) {
        cases.push_back(
            {tool + system + "_" + option, index, option, "@", joined(base, {"--system", system})});
      }
    }
  }
  const auto add = [&](const char* name, bool index, const char* option, const char* form,
                       std::vector<std::string> base, bool image = false) {
    cases.push_back({name, index, option, form, std::move(base), image});
  };
  add("pattern_deviation", false, "deviation", "@", {});
  add("pattern_order", false, "order", "@", {});
  add("pattern_dpi", false, "dpi", "@", {});
  add("pattern_zone", false, "zone", "1,@,1", {});
  add("pattern_zone_uvtw", false, "zone-uvtw", "@,1,-2,0", {"--system", "hexagonal"});
  add("pattern_scale", false, "scale", "@", test::fcc_options, true);
  add("pattern_pixel_size", false, "pixel-size", "@", test::fcc_options, true);
  add("pattern_centre", false, "centre", "@,10", at_scale, true);
  add("pattern_rotation", false, "rotation", "@", at_scale, true);
  add("index_r", true, "r", "5,@", {"--angle", "60"});
  add("index_angle", true, "angle", "@", {"--r", "5,5"});
  add("index_spots", true, "spots", "@,1;1,2", {});
  add("index_r_tolerance", true, "r-tolerance", "@", two_spots);
  add("index_angle_tolerance", true, "angle-tolerance", "@", two_spots);
  add("index_top", true, "top", "@", two_spots);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Options, Numeric_Option_Extremes, ::testing::ValuesIn(extreme_cases()),
                         test::Row_Name{});

// An image saved over an input file would destroy it: refused, the file kept.
struct Same_File_Case {
  const char* name;
  const char* input;  // the option whose file is written to
  bool through_link;  // the output names it through a symbolic link
};

class Output_Over_Input : public test::Recorded_Fcc_Suite,
                          public ::testing::WithParamInterface<Same_File_Case> {};

TEST_P(Output_Over_Input, IsRefusedAndTheFileKept) {
  const Same_File_Case& row = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string input = folder.filePath("input").toStdString() + ".tif";
  const std::string source =
      std::string(row.input) == "cif" ? ORLENTA_STRUCTURE_DATA "/si.cif" : tiff_path;
  std::filesystem::copy_file(source, input);
  std::string output = input;
  if (row.through_link) {
    output = folder.filePath("alias.tif").toStdString();
    std::filesystem::create_symlink(input, output);
  }
  std::vector<std::string> arguments = {
      "--" + std::string(row.input), input, "--output", output, "--dpi", "20"};
  if (std::string(row.input) == "image") {
    arguments.insert(arguments.end(), test::fcc_options.begin(), test::fcc_options.end());
  }
  const QByteArray before = [&] {
    QFile file(QString::fromStdString(input));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }();
  const Cli_Run run = test::run_pattern(arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("orlenta-pattern: --output '" + output + "': ")) << run.err;
  EXPECT_NE(run.err.find("--" + std::string(row.input)), std::string::npos) << run.err;
  QFile file(QString::fromStdString(input));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Output_Over_Input,
                         ::testing::Values(Same_File_Case{"recording", "image", false},
                                           Same_File_Case{"recording_through_link", "image", true},
                                           Same_File_Case{"structure", "cif", false}),
                         test::Row_Name{});

}  // namespace
}  // namespace orlenta
