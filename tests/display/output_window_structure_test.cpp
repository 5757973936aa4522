#include <gtest/gtest.h>

#include <QLabel>

#include "control/name_setting.h"
#include "display/output_window.h"
#include "fake_dialogs.h"
#include "physics/compute_pattern.h"
#include "structure/read_cif.h"
#include "structure/structure_attachment.h"

namespace orlenta {
namespace {

// The first header line names the formula and the space group, in its place and style; without
// a structure it is as before.
TEST(Output_Window_Structure, HeaderNamesFormulaAndSpaceGroup) {
  Result<Crystal_Structure> read = read_cif_file(ORLENTA_STRUCTURE_DATA "/nacl.cif");
  ASSERT_TRUE(read.ok());
  Parameter_State state;
  Structure_Attachment attachment;
  attach_structure(attachment, state, read.value());
  set_names(state);
  const Diffraction_Result result = compute_pattern(state).result;
  test::Fake_Dialogs dialogs;
  Output_Window with(state, result, dialogs, &read.value());
  Output_Window without(state, result, dialogs);
  const auto* line = with.findChild<QLabel*>("Crystal_Type");
  const auto* plain = without.findChild<QLabel*>("Crystal_Type");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(plain->text(), "Cubic / Face Centered");
  EXPECT_EQ(line->text(), "Cubic / Face Centered / " +
                              QString::fromStdString(structure_header(read.value())));
  EXPECT_TRUE(line->text().contains("F m -3 m"));
  EXPECT_EQ(line->geometry(), plain->geometry());
  EXPECT_EQ(line->font(), plain->font());
}

}  // namespace
}  // namespace orlenta
