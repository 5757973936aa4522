// Window that shows the pattern of a pass: header, figure, readout and buttons.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "figure/figure.h"
#include "figure/pattern_readout.h"
#include "figure/recorded_pattern.h"
#include "indexing/zone_identification.h"
#include "output/zone_dialogs.h"
#include "physics/diffraction_result.h"
#include "session/parameter_state.h"
#include "session/pattern_pass.h"
#include "structure/crystal_structure.h"
#include "widgets/dialogs.h"

class QCloseEvent;
class QLabel;
class QPushButton;

namespace orlenta {

class Calibration_Controls;
class Dynamical_Controls;
class Figure_Canvas;
class Image_Controls;
class Ring_Profile_Window;
class Tilt_View;

// The window that shows the pattern of a pass: ten header lines naming the parameters the
// pattern was computed for, the figure on a canvas, and the Index, Save, ReTry and QUIT buttons.
// A readout line below the canvas tells what lies under the pointer and measures two spots
// clicked in turn.
class Output_Window : public QWidget {
  Q_OBJECT

 public:
  // The save dialog's file-type choices, in the order offered.
  static QStringList save_filters();
  // The file-type choices of the Image button's open dialog.
  static QStringList image_filters();

  // Builds the window from the state and the result of the pass; the header reads the state
  // once, here. The window is not shown yet. With a crystal `structure` the header names its
  // formula and space group and the figure shows its kinematic intensities and absences.
  // Index asks through `zone_dialogs`, every other handler through `dialogs`.
  Output_Window(Parameter_State& state, const Diffraction_Result& result, Dialogs& dialogs,
                Zone_Dialogs& zone_dialogs, const Crystal_Structure* structure = nullptr);
  // The same from the whole pass, with the structure's notes it made.
  Output_Window(Parameter_State& state, const Pass_Outcome& pass, Dialogs& dialogs,
                Zone_Dialogs& zone_dialogs, const Crystal_Structure* structure = nullptr);

  const Figure& figure() const;
  const Pattern_Readout& readout() const { return readout_; }
  const std::optional<Recorded_Pattern>& recorded() const { return recorded_; }
  const QString& image_name() const { return image_name_; }
  // Shows a recorded pattern as it was laid in an earlier window, named `name`.
  void show_recorded_pattern(Recorded_Pattern recorded, const QString& name);

  // Save: asks for a name and writes the figure there at saved_dots_per_inch; the window stays.
  void save();
  // ReTry: RetryFlag = 1, then the event loop is asked to stop and the window is destroyed.
  void retry();
  // QUIT and the close request: the same with RetryFlag = 0.
  void end();
  // Index: asks for measured spots, searches the zones of the pass's crystal that fit them, and
  // shows the chosen one (show_zone); nothing changes when the user cancels.
  void index();
  // Shows the pattern of the candidate's zone, computed for the pass's crystal, voltage, camera
  // constant, deviation and order, with its matched spots ringed on the canvas. The zone becomes
  // the state's beam direction (and the one the next form offers), so that ReTry starts from the
  // zone shown; the header names it.
  void show_zone(const Zone_Candidate& candidate);
  // Image: asks for a recorded pattern and shows it (show_image); nothing when cancelled.
  void open_image();
  // I(t): plots the intensities of the selected spots against thickness from the dynamical
  // solution shown, in a window of its own; without a spot selected, the error box says so.
  void plot_thickness();
  // Shows the recorded pattern at `path` under the spots, with automatic contrast, the centre
  // found and the file's scale (else one at which it fills the plot), and its controls. A file
  // that cannot be read gives the error box naming it and the reason, and false.
  bool show_image(const QString& path);
  // Auto: indexes the recorded pattern on the pass's crystal from its flip and, when the file
  // or the user gave one, its scale (without one the scale is fitted, and the readout says so);
  // an accepted zone lays its fitted calibration on the image, is shown (show_zone) and its fit
  // reported in the readout line; otherwise the readout says why the indexing is not sure and
  // the image stays as it lies. With phases added, the pattern is identified among them and
  // the pass's crystal, and the readout names the phase: a confident match of another phase
  // lays its calibration on the image but shows no zone of the pass's crystal. A failure gives
  // the error box.
  void auto_index_image();
  // Tilt: opens the Tilt view on the zone shown, oriented by the clicked spot or the Auto fit;
  // a pole clicked there is shown as a chosen zone (show_zone), its angles in the readout.
  void open_tilt();
  // The pattern of the crystal tilted by `tilt` off its zone, drawn as the pass's; ReTry keeps it.
  void show_tilted(Crystal_Tilt tilt);
  Tilt_View* tilt_view() const;
  // Phases ...: asks for a CIF and adds its structure to the phases Auto tells apart; the
  // readout lists them. A file that gives no structure gives the error box.
  void add_phase();
  // Calibrate: fits the rings of the pass's crystal, as a standard, to the recorded pattern. A
  // confident fit lays its centre and scale on the image, draws the rings it indexed over it,
  // keeps the calibration as a profile under the name the user gives (offered: voltage and
  // camera constant), opens the profile plot and states the calibration in the readout; an
  // image without rings, or rings the crystal does not explain, leave the image as it lies and
  // the readout says why.
  void calibrate_image();
  // Profile ...: lays the scale and distortion of a profile kept earlier, as chosen, on the
  // recorded pattern; the readout states it, or that there is none to choose.
  void use_profile();
  // The file of the calibration profiles; the user's configuration folder's unless set.
  void set_profiles_path(const QString& path) { profiles_path_ = path; }
  const QString& profiles_path() const { return profiles_path_; }
  Ring_Profile_Window* ring_profile_window() const;
  // With Centre on, a click at `device` (canvas pixels) inside the plot makes the image point
  // drawn there the direct beam, and Centre goes off.
  void centre_image_at(QPointF device);
  // A drag from a simulated spot at `from` to `to` (canvas pixels) turns the recorded pattern
  // about the direct beam until the feature drawn under `to` lies in the spot's direction; the
  // scale stays. A drag from anywhere else changes nothing.
  void turn_image(QPointF from, QPointF to);

 signals:
  // Asks the window's event loop to end.
  void stop_requested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(Whole retry_flag);
  void show_readout();
  // The readout line's text, wrapped and cut to the line's two rows; the whole text as its tip.
  void show_readout_text(const QString& text);
  // The figure on the canvas with the recorded pattern as it now lies under it.
  void show_recorded();

  // The pattern of `state` (the pass's, or one with a chosen zone) on the canvas, with the
  // structure's intensities and absences when one is attached.
  void show_pattern(const Diffraction_Result& result, const Structure_Notes& notes,
                    const Parameter_State& state);
  // The figure and readout of the pattern shown, drawn anew (dynamically when switched on).
  void draw_pattern();

  Parameter_State& state_;
  Dialogs& dialogs_;
  Zone_Dialogs& zone_dialogs_;
  const Crystal_Structure* structure_ = nullptr;
  Figure_Canvas* canvas_ = nullptr;
  QLabel* incident_label_ = nullptr;
  Pattern_Readout readout_;
  QLabel* readout_label_ = nullptr;
  std::optional<Recorded_Pattern> recorded_;
  QString image_name_;
  Image_Controls* image_controls_ = nullptr;
  QPushButton* phases_button_ = nullptr;                  // shown with the image's controls
  Calibration_Controls* calibration_controls_ = nullptr;  // shown with the image's controls
  QString profiles_path_;
  QPointer<Ring_Profile_Window> ring_profile_window_;
  Diffraction_Result shown_result_;
  Structure_Notes shown_notes_;
  Parameter_State shown_state_;
  Dynamical_Controls* dynamical_ = nullptr;  // with a structure only
  bool auto_fitted_ = false;  // the zone shown is the Auto fit's, laid on the recording
  QPointer<Tilt_View> tilt_view_;
};

// A recorded pattern as a window leaves it, for the next pass's window.
struct Kept_Image {
  Recorded_Pattern recorded;
  QString name;
};

// Runs one output window: builds it from the state and the result of the pass, shows the
// recorded pattern `kept` holds (as the last window laid it) or else the one at `image` when one
// is given, runs its event loop until ReTry (RetryFlag = 1), QUIT or the close request
// (RetryFlag = 0), and returns once the window is gone, with the recorded pattern it shows then
// in `kept`.
void run_output_window(Parameter_State& state, const Diffraction_Result& result, Dialogs& dialogs,
                       Zone_Dialogs& zone_dialogs, const Crystal_Structure* structure = nullptr,
                       const std::optional<QString>& image = std::nullopt,
                       std::optional<Kept_Image>* kept = nullptr);
// The same from the whole pass.
void run_output_window(Parameter_State& state, const Pass_Outcome& pass, Dialogs& dialogs,
                       Zone_Dialogs& zone_dialogs, const Crystal_Structure* structure = nullptr,
                       const std::optional<QString>& image = std::nullopt,
                       std::optional<Kept_Image>* kept = nullptr);

}  // namespace orlenta
