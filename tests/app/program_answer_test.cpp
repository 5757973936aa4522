#include "app/program_answer.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace orlenta {
namespace {

TEST(Program_Answer, VersionIsTheProjectVersion) {
  const std::string expected = "orlenta " ORLENTA_TEST_PROJECT_VERSION "\n";
  EXPECT_EQ(program_answer({"--version"}), expected);
  EXPECT_EQ(program_answer({"-v"}), expected);
}

TEST(Program_Answer, HelpNamesBothOptions) {
  const std::optional<std::string> help = program_answer({"--help"});
  ASSERT_TRUE(help.has_value());
  EXPECT_TRUE(help->starts_with("Usage: orlenta"));
  EXPECT_NE(help->find("--version"), std::string::npos);
}

// Without arguments, and with Qt's own, the program opens its windows as before.
TEST(Program_Answer, OtherArgumentsAreLeftToTheWindows) {
  EXPECT_FALSE(program_answer({}).has_value());
  EXPECT_FALSE(program_answer({"-platform", "offscreen"}).has_value());
  EXPECT_FALSE(program_answer({"--version", "--help"}).has_value());
}

// What Qt leaves of the command line may name the CIF to open.
TEST(Program_Answer, FirstArgumentThatIsNoOptionIsTheFile) {
  EXPECT_EQ(file_argument({"silicon.cif"}), "silicon.cif");
  EXPECT_EQ(file_argument({"--stray", "a.cif", "b.cif"}), "a.cif");
  EXPECT_FALSE(file_argument({}).has_value());
  EXPECT_FALSE(file_argument({"--flag"}).has_value());
  EXPECT_FALSE(program_answer({"silicon.cif"}).has_value());
}

// --image names the recorded pattern, and its value is no CIF.
TEST(Program_Answer, ImageOptionNamesTheRecordedPattern) {
  EXPECT_EQ(image_argument({"--image", "beam.dm4"}), "beam.dm4");
  EXPECT_EQ(image_argument({"silicon.cif", "--image=beam.tif"}), "beam.tif");
  EXPECT_FALSE(image_argument({"silicon.cif"}).has_value());
  EXPECT_FALSE(image_argument({"--image"}).has_value());
  EXPECT_FALSE(file_argument({"--image", "beam.dm4"}).has_value());
  EXPECT_EQ(file_argument({"--image", "beam.dm4", "silicon.cif"}), "silicon.cif");
}

// The built program answers without a display.
TEST(Program_Answer, TheProgramPrintsItsVersion) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.insert("QT_QPA_PLATFORM", "xcb");
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(ORLENTA_PROGRAM), {QStringLiteral("--version")});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardOutput().toStdString(),
            "orlenta " ORLENTA_TEST_PROJECT_VERSION "\n");
}

}  // namespace
}  // namespace orlenta
