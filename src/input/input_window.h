// The input window: lattice system, Bravais lattice and parameter form, and a CIF to open.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "input/bravais_stage.h"
#include "input/int_selection.h"
#include "input/parameter_form.h"
#include "session/parameter_state.h"
#include "session/structure_attachment.h"
#include "widgets/dialogs.h"

class QDragEnterEvent;
class QDropEvent;
class QLabel;

namespace orlenta {

// The input window `start_window`, 660 x 730 pixels at (50, 20), filled from top to bottom:
// stage 1 (the lattice system) when it is made, stage 2 (the Bravais lattice) by each press of
// stage-1 OK, stage 3 (the parameter form) by each press of stage-2 OK. It deletes itself when
// closed and when RUN accepts the values; it installs no handler of its own for the close request.
// A crystal structure opened from a CIF ("CIF ...", or a file dropped on the window) is kept in
// `attachment` (the window's own when none is given) while the codes stay the ones it set.
class Input_Window : public QWidget {
 public:
  Input_Window(Parameter_State& state, Dialogs& dialogs,
               Structure_Attachment* attachment = nullptr);

  // Opens the structure of a CIF: writes its codes and cell and builds stages 2 and 3 as the two
  // OKs would. A file that gives no structure shows the "Error" box and changes nothing.
  void open_cif(const QString& path);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // "CIF ...": asks for a file and opens it.
  void ask_cif();
  // The structure label: the attached structure, or why the last one was let go.
  void show_structure();

  // Stage-1 OK: writes System_No and builds a new stage 2.
  void get_system();
  // Stage-2 OK of the stage that owns `selectionb`: writes bravais and builds a new form.
  void get_bravais(const Int_Selection& selectionb);
  // RUN of `form`: reads, stores and tests its values under the codes current at the press. A
  // refused or stopped press names the entry and the rule in the hint line beside RUN; the
  // next press clears it.
  void get_parameter(const Parameter_Form& form);
  void show_hint(const std::string& text);

  Parameter_State& state_;
  Dialogs& dialogs_;
  Structure_Attachment own_attachment_;
  Structure_Attachment& attachment_;
  QLabel* structure_label_ = nullptr;
  QLabel* hint_label_ = nullptr;
  Int_Selection* selection0_ = nullptr;
  std::unique_ptr<Bravais_Stage> stage2_;
  std::unique_ptr<Parameter_Form> form_;
};

// Runs one input window: builds it at stage 1 from the state, runs its event loop, and returns
// once the window is gone (destroyed by an accepted RUN, or closed by the user at any stage).
// With `cif_path` the window opens with that file loaded.
void run_input_window(Parameter_State& state, Dialogs& dialogs,
                      Structure_Attachment* attachment = nullptr,
                      const std::optional<QString>& cif_path = std::nullopt);

}  // namespace orlenta
