#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <string>

#include "approx.h"
#include "input_window_fixture.h"
#include "table_rows.h"

namespace orlenta::test {
namespace {

// The folder comes from a macro that must expand to a string literal: it is joined to "/" at
// compile time, inside QStringLiteral.
QString structure_file(const char* name) {
  return QStringLiteral(ORLENTA_STRUCTURE_DATA "/") + name;
}

class Input_Window_Structure : public Input_Window_Test {
 protected:
  // The answer has to stand before the click, because the opening asks the dialog for its path
  // while the click is being handled.
  void open_with_dialog(const QString& path) {
    dialogs.open_answer = path;
    click("cif_button");
  }

  QString structure_text() const { return find<QLabel>("structure_label")->text(); }
};

// The button and the label stand in stage 1's free row, clear of every widget of the stages.
TEST_F(Input_Window_Structure, ButtonAndLabelStandInFreeSpace) {
  // A file is opened first so that the label holds text and the widgets of the later stages are
  // there to compare against.
  open_with_dialog(structure_file("si.cif"));
  const QWidget* button = find("cif_button");
  const QWidget* label = find("structure_label");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(qobject_cast<const QPushButton*>(button)->text(), "CIF ...");
  EXPECT_EQ(button->font(), find("ok_button")->font());
  EXPECT_EQ(label->font().pointSize(), 12);
  // geometry() is relative to a widget's parent, so only the window's direct children can be
  // compared in one coordinate system. Hidden widgets take up no room on screen and are passed
  // over.
  for (const QWidget* widget : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget == button || widget == label || !widget->isVisible()) {
      continue;
    }
    const std::string name = widget->objectName().toStdString();
    EXPECT_FALSE(widget->geometry().intersects(button->geometry())) << name;
    EXPECT_FALSE(widget->geometry().intersects(label->geometry())) << name;
  }
  EXPECT_FALSE(button->geometry().intersects(label->geometry()));
  EXPECT_LE(label->geometry().right(), window->width());
}

// Opening a file does what the two OKs would with the structure's choices: stage 2 with the
// lattice chosen and the form with the cell.
TEST_F(Input_Window_Structure, OpeningSetsCodesAndBuildsBothStages) {
  open_with_dialog(structure_file("si.cif"));
  ASSERT_EQ(dialogs.open_requests.size(), 1U);
  EXPECT_EQ(dialogs.errors(), 0);
  // State and buttons are both checked: right codes in the state would not show that the stages
  // were built with the matching buttons marked.
  EXPECT_EQ(state.System_No, system_code::cubic);
  EXPECT_EQ(state.bravais, lattice_code::face_centred);
  EXPECT_TRUE(find<QRadioButton>("type_button7")->isChecked());
  EXPECT_TRUE(find<QRadioButton>("bravais_buttonb6")->isChecked());
  EXPECT_EQ(entry_text("a_in"), "0.5431");
  EXPECT_EQ(structure_text(), "Silicon, Si, F d -3 m:1 (227)");
}

// A monoclinic P 21/c file: its free angle beta fills the form's beta entry.
TEST_F(Input_Window_Structure, MonoclinicCellFillsItsEntries) {
  open_with_dialog(structure_file("baddeleyite.cif"));
  EXPECT_EQ(state.System_No, system_code::monoclinic);
  EXPECT_EQ(state.bravais, lattice_code::primitive);
  // The entry must exist before its text is read in the next check, so a missing one ends the test
  // here.
  ASSERT_NE(entry("beta_in"), nullptr);
  // The entry holds text, so it is parsed back to a number; the digits shown have to give the
  // state's value again to about 1e-15.
  EXPECT_TRUE(near(entry_text("beta_in").toDouble(), state.beta.value(), 1e-15));
  // An angle left at a right angle would pass the comparison above if entry and state agreed on
  // it, and fails here.
  EXPECT_GT(state.beta.value(), 90.0);
}

// A mineral-database file without type symbols opens, and its lengths fill the entries with
// the digits the file gives: 5.6797 angstroms as 0.56797 nm, not 0.5679700000000001.
TEST_F(Input_Window_Structure, FileLengthsFillTheEntriesWithTheirDigits) {
  open_with_dialog(structure_file("amcsd_gypsum.cif"));
  EXPECT_EQ(dialogs.errors(), 0);
  EXPECT_EQ(entry_text("a_in"), "0.56797");
  EXPECT_EQ(entry_text("b_in"), "1.52011");
  EXPECT_EQ(entry_text("c_in"), "0.65225");
  EXPECT_EQ(structure_text(), "Gypsum, Ca S O6 H4, C 1 2/c 1 (15)");
}

// What the reader let pass stands in the hint line, and the file opens.
TEST_F(Input_Window_Structure, WarningsOfTheReaderShowInTheHintLine) {
  open_with_dialog(structure_file("copper_refined.cif"));
  EXPECT_EQ(dialogs.errors(), 0);
  EXPECT_EQ(entry_text("a_in"), "0.36149");
  const QLabel* hint = find<QLabel>("hint_label");
  // A tooltip, where there is one, is read in place of the line, so the checks do not hang on how
  // much of the text the label has room for.
  const QString whole = hint->toolTip().isEmpty() ? hint->text() : hint->toolTip();
  EXPECT_TRUE(whole.startsWith("read with warnings: ")) << whole.toStdString();
  EXPECT_TRUE(whole.contains("occupancy 1.02 taken as 1")) << whole.toStdString();

  // A second file that reads without warnings must empty the line; otherwise the first file's
  // warning would seem to belong to it.
  open_with_dialog(structure_file("si.cif"));
  EXPECT_EQ(find<QLabel>("hint_label")->text(), "");
}

TEST_F(Input_Window_Structure, CancelledDialogChangesNothing) {
  // An empty answer stands for a cancelled dialog. Nothing may follow from it: stage 2 is not
  // built, the code is still triclinic and the label stays empty.
  dialogs.open_answer.reset();
  click("cif_button");
  EXPECT_EQ(find("ok_button2"), nullptr);
  EXPECT_EQ(state.System_No, system_code::triclinic);
  EXPECT_TRUE(structure_text().isEmpty());
}

// An OK that changes a code lets the structure go and the label says so; one that keeps them
// keeps it.
TEST_F(Input_Window_Structure, ChangedCodesDetachTheStructure) {
  // The fixture's window is replaced by one that is handed this attachment, so the test can see
  // from outside whether the structure is still held.
  Structure_Attachment attachment;
  delete window.data();
  window = new Input_Window(state, dialogs, &attachment);
  window->show();
  open_with_dialog(structure_file("si.cif"));
  click("ok_button");
  // The structure outlives the first choice and goes with the second: choosing 0 leaves the code
  // the file set, choosing 1 changes it.
  choose_lattice(0);
  EXPECT_TRUE(attachment.structure.has_value());
  choose_lattice(1);
  EXPECT_FALSE(attachment.structure.has_value());
  EXPECT_EQ(structure_text(), "structure detached: lattice changed");
  // The structure is already gone by now, so the file is opened again to have one that the change
  // of system can detach.
  open_with_dialog(structure_file("si.cif"));
  choose_system(system_code::square);
  EXPECT_EQ(structure_text(), "structure detached: lattice system changed");
}

// Typed constants override the file's; an accepted RUN keeps the structure.
TEST_F(Input_Window_Structure, TypedCellOverridesTheFile) {
  Structure_Attachment attachment;
  delete window.data();
  window = new Input_Window(state, dialogs, &attachment);
  window->show();
  open_with_dialog(structure_file("si.cif"));
  type("a_in", "0.6");
  press_run();
  EXPECT_EQ(dialogs.errors(), 0);
  EXPECT_EQ(state.a, Number::floating(0.6));
  // The state now has 0.6 where the file gave 0.5431. A structure found for it all the same shows
  // that a typed length does not part the two, unlike a changed code.
  EXPECT_NE(structure_for(attachment, state), nullptr);
}

// Broken files: the "Error" box names the file and the reason; state and window stay.
struct Bad_File_Case {
  const char* name;
  const char* text;
  const char* reason;  // a piece of the box's text
};

class Input_Window_Bad_File : public Input_Window_Test,
                              public ::testing::WithParamInterface<Bad_File_Case> {};

TEST_P(Input_Window_Bad_File, ShowsErrorAndChangesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("broken.cif");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // This overload writes up to the terminating null, so a row's text must not contain one.
  file.write(GetParam().text);
  // Closing flushes the buffered text to disk; the window opens the file by its path and would
  // otherwise find it empty.
  file.close();
  // A system other than the starting one is chosen first, so that a failed opening which reset the
  // state would be noticed.
  choose_system(system_code::orthorhombic);
  const Parameter_State before = state;
  dialogs.open_answer = path;
  click("cif_button");
  // The count is asserted because the lines below index the first box.
  ASSERT_EQ(dialogs.errors(), 1);
  EXPECT_EQ(dialogs.error_boxes[0].title, "Error");
  EXPECT_TRUE(dialogs.error_boxes[0].text.startsWith(path))
      << dialogs.error_boxes[0].text.toStdString();
  EXPECT_TRUE(dialogs.error_boxes[0].text.contains(GetParam().reason))
      << dialogs.error_boxes[0].text.toStdString();
  EXPECT_EQ(state.System_No, before.System_No);
  EXPECT_EQ(state.a_last, before.a_last);
  EXPECT_EQ(find("run_button"), nullptr);
  EXPECT_TRUE(find<QLabel>("structure_label")->text().isEmpty());
}

// The rows get further each time: the first is not CIF at all, the second is CIF without a cell,
// and the third has a full cell and space group 221 but an atom whose symbol Qq belongs to no
// element.
INSTANTIATE_TEST_SUITE_P(
    Files, Input_Window_Bad_File,
    ::testing::Values(
        Bad_File_Case{"NotCif", "hello world\n", "line 1"},
        Bad_File_Case{"NoCell", "data_x\n_atom_site_label Si1\n", "no cell"},
        Bad_File_Case{
            "UnknownElement",
            "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
            "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
            "_space_group_IT_number 221\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
            "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nQq1 Qq 0 0 0\n",
            "unknown element"}),
    Row_Name());

TEST_F(Input_Window_Structure, DroppedCifOpensAsTheButtonDoes) {
  QMimeData other;
  other.setUrls({QUrl::fromLocalFile("/tmp/pattern.png")});
  QDragEnterEvent refused(QPoint(300, 300), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the event before it returns, so the handler's decision can be read off the
  // event at once. The mime data must outlive the event, which only points to it.
  QCoreApplication::sendEvent(window, &refused);
  EXPECT_FALSE(refused.isAccepted());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(structure_file("nacl.cif"))});
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(state.System_No, system_code::cubic);
  EXPECT_EQ(state.bravais, lattice_code::face_centred);
  // The run button belongs to the last stage, so the drop went as far as the button's route does.
  EXPECT_NE(find("run_button"), nullptr);
}

TEST_F(Input_Window_Structure, RunInputWindowOpensTheFileGiven) {
  delete window.data();
  // The timer is queued before the call and fires once an event loop runs inside run_input_window.
  // It closes the window there, so that the call can return without a user.
  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "start_window") {
        widget->close();
      }
    }
  });
  Structure_Attachment attachment;
  run_input_window(state, dialogs, &attachment, structure_file("si.cif"));
  EXPECT_EQ(state.System_No, system_code::cubic);
  EXPECT_TRUE(attachment.structure.has_value());
}

}  // namespace
}  // namespace orlenta::test
