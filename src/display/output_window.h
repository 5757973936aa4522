#pragma once

#include <QStringList>
#include <QWidget>

#include "control/parameter_state.h"
#include "display/figure.h"
#include "physics/diffraction_result.h"
#include "structure/crystal_structure.h"
#include "widgets/dialogs.h"

class QCloseEvent;

namespace orlenta {

class Figure_Canvas;

// The window that shows the pattern of a pass: ten header lines naming the parameters the
// pattern was computed for, the figure on a canvas, and the Save, ReTry and QUIT buttons.
class Output_Window : public QWidget {
  Q_OBJECT

 public:
  // The save dialog's file-type choices, in the order offered.
  static QStringList save_filters();

  // Builds the window from the state and the result of the pass; the header reads the state
  // once, here. The window is not shown yet. With a crystal `structure` the header names its
  // formula and space group and the figure shows its kinematic intensities and absences.
  Output_Window(Parameter_State& state, const Diffraction_Result& result, Dialogs& dialogs,
                const Crystal_Structure* structure = nullptr);

  const Figure& figure() const;

  // Save: asks for a name and writes the figure there at saved_dots_per_inch; the window stays.
  void save();
  // ReTry: RetryFlag = 1, then the event loop is asked to stop and the window is destroyed.
  void retry();
  // QUIT and the close request: the same with RetryFlag = 0.
  void end();

 signals:
  // Asks the window's event loop to end.
  void stop_requested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(Whole retry_flag);

  Parameter_State& state_;
  Dialogs& dialogs_;
  Figure_Canvas* canvas_ = nullptr;
};

// Runs one output window: builds it from the state and the result of the pass, runs its event
// loop until ReTry (RetryFlag = 1), QUIT or the close request (RetryFlag = 0), and returns once
// the window is gone.
void run_output_window(Parameter_State& state, const Diffraction_Result& result, Dialogs& dialogs,
                       const Crystal_Structure* structure = nullptr);

}  // namespace orlenta
