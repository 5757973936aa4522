/*
 * Shows one computed diffraction pattern and lets the user change its zone or tilt, lay a recorded
 * image under it, index or calibrate that image, and save the figure. show_pattern stores a pass
 * in the shown_ members; draw_pattern builds figure and readout from them, so a redraw needs no
 * new pass. state_ takes over a zone or tilt after its pattern is shown. Refreshing the readout
 * overwrites its line, so messages are written last. run_output_window blocks in a local event
 * loop until the window ends.
 */
#include "output/output_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_text.h"
#include "crystal/four_index.h"
#include "crystal/miller_index.h"
#include "dynamical/pass_conditions.h"
#include "dynamical/thickness_curves.h"
#include "figure/figure_renderer.h"
#include "figure/figure_resolution.h"
#include "figure/pattern_figure.h"
#include "figure/qt_pattern_image.h"
#include "figure/ring_figure.h"
#include "figure/save_figure.h"
#include "indexing/index_text.h"
#include "output/calibration_controls.h"
#include "output/calibration_profiles.h"
#include "output/dynamical_controls.h"
#include "output/dynamical_solver.h"
#include "output/figure_canvas.h"
#include "output/image_controls.h"
#include "output/phase_auto.h"
#include "output/ring_profile_window.h"
#include "output/ring_standard.h"
#include "output/spot_rings.h"
#include "output/thickness_plot_window.h"
#include "output/tilt_view.h"
#include "physics/compute_pattern.h"
#include "session/state_computation.h"
#include "session/state_crystal.h"
#include "session/state_request.h"
#include "session/structure_attachment.h"
#include "structure/kikuchi_strength.h"
#include "structure/pattern_annotation.h"
#include "structure/read_cif.h"
#include "widgets/fitted_text.h"
#include "widgets/handler_report.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

template <typename Value>
QString header(const Value& value) {
  return QString::fromStdString(header_text(value));
}

// The spots of a pattern at the reflections given, in that order; one not in the pattern is
// left out.
std::vector<Spot> spots_at(const Diffraction_Result& result,
                           const std::vector<Miller_Index>& reflections) {
  // Each reflection takes the first row with its indices, so a repeated row adds no second spot. A
  // row needs both its indices and its spot, hence the scan stops at the shorter of the two lists.
  std::vector<Spot> out;
  for (const Miller_Index& g : reflections) {
    for (std::size_t row = 0; row < result.indices.size() && row < result.diff_spot.size(); ++row) {
      if (miller_of(result.indices[row], result.hkl_order) == g) {
        out.push_back(result.diff_spot[row]);
        break;
      }
    }
  }
  return out;
}

// The beam direction as the header shows it: "( h k l )", or on hexagonal axes with four-index
// notation switched on "( u v t w )".
QString beam_direction(const Parameter_State& state) {
  if (switches_of(state).four_index) {
    const Four_Index_Direction d =
        four_index(Zone_Axis{static_cast<int>(state.incident_h), static_cast<int>(state.incident_k),
                             static_cast<int>(state.incident_l)});
    return QString("( %1 %2 %3 %4 )").arg(d.u).arg(d.v).arg(d.t).arg(d.w);
  }
  return "( " + header(state.incident_h) + " " + header(state.incident_k) + " " +
         header(state.incident_l) + " )";
}

// The readout line: below the canvas (which ends at y 690), two lines high, left of the buttons
// at y 700, clear of x 400 onwards where the foot row may hold one more button.
constexpr int readout_x = 50;
constexpr int readout_y = 700;
constexpr int readout_right = 395;
constexpr int readout_lines = 2;

// The Image button and, once a recorded pattern is open, its controls to the right: in the
// canvas's blank band below the tick numbers, from the plot area's left edge, where the figure
// draws nothing; the foot row has no room left beside the readout line.
constexpr int image_button_x = 135;
constexpr int image_row_y = 664;
// The row of controls starts 70 px right of the Image button's left edge, at x 205.
constexpr int image_controls_x = image_button_x + 70;
// Tilt: in the same band, left of Image, below the tick numbers of the y axis.
constexpr int tilt_button_x = 65;

// The dynamical intensities' row: in the canvas's blank band above the plot, from the plot
// area's left edge; the band below holds the recorded pattern's controls.
constexpr int dynamical_x = 135;
constexpr int dynamical_y = 98;
// Phases ... in the same band, ending this far left of the dynamical row: the recorded
// pattern's row below has no room left on the canvas, and Tilt stands left of Image.
constexpr int phases_button_gap = 5;

// Calibrate and Profile ... at the right end of the same band, this far from the window's edge,
// and on down beside the plot, which leaves its right side free of tick numbers.
constexpr int calibration_right_gap = 4;

// The crystal line ends before the voltage's line, which starts at x 400 on the same row.
constexpr int crystal_line_x = 40;
constexpr int voltage_line_x = 400;
constexpr int crystal_line_gap_px = 4;

// The pass of a window built from a result alone: the structure's notes on it.
Pass_Outcome pass_of(const Diffraction_Result& result, const Parameter_State& state,
                     const Crystal_Structure* structure) {
  // The rest of the computation keeps its defaults; the window reads just the result and the
  // notes. The last argument asks for the Kikuchi part when that switch is on.
  Pass_Outcome pass;
  pass.computation.result = result;
  pass.notes = structure_notes(result, request_from_state(state), structure, state.kikuchi == 1);
  return pass;
}

// One label of the header. `name` becomes the label's object name, by which the constructor finds
// the crystal line again.
struct Header_Line {
  const char* name;
  QString text;
  int width_chars;
  int x;  // px from the window's left edge
  int y;  // px from the window's top edge
};

}  // namespace

QStringList Output_Window::save_filters() {
  // The vector formats follow the three raster ones.
  return {"PNG files (*.png)", "JPEG files (*.jpg)", "TIFF files (*.tif)",
          "SVG files (*.svg)", "PDF files (*.pdf)",  "All files (*.*)"};
}

QStringList Output_Window::image_filters() {
  return {"Images (*.tif *.tiff *.dm3 *.dm4 *.png *.jpg *.jpeg)", "All files (*)"};
}

Output_Window::Output_Window(Parameter_State& state, const Diffraction_Result& result,
                             Dialogs& dialogs, Zone_Dialogs& zone_dialogs,
                             const Crystal_Structure* structure)
    : Output_Window(state, pass_of(result, state, structure), dialogs, zone_dialogs, structure) {}

// The order of construction matters: the canvas must exist before show_pattern draws on it, while
// the dynamical controls are made later and have to catch up with the pass already shown.
Output_Window::Output_Window(Parameter_State& state, const Pass_Outcome& pass, Dialogs& dialogs,
                             Zone_Dialogs& zone_dialogs, const Crystal_Structure* structure)
    : state_(state), dialogs_(dialogs), zone_dialogs_(zone_dialogs), structure_(structure) {
  setObjectName("output_window");
  set_up_window(*this, "Electron Beam Diffraction Pattern", 700, 750, 60, 30);

  std::string crystal_type = state.Crystal_System + " / " + state.Bravais_Lattice;
  if (structure) {
    crystal_type += " / " + structure_header(*structure);
  }
  const Header_Line lines[] = {
      {"Crystal_Type", QString::fromStdString(crystal_type), 50, crystal_line_x, 10},
      {"Const_a", "a = " + header(state.a), 11, 50, 35},
      {"Const_b", "b = " + header(state.b), 11, 150, 35},
      {"Const_c", "c = " + header(state.c) + " (nm)", 16, 250, 35},
      {"Const_alpha", QStringLiteral("α = ") + header(state.alpha), 11, 50, 60},
      {"Const_beta", QStringLiteral("β = ") + header(state.beta), 11, 150, 60},
      {"Const_gamma", QStringLiteral("γ = ") + header(state.gamma) + " (deg)", 16, 250, 60},
      {"AccVoltage", "Acceleration Voltage = " + header(state.accvolt) + " kV", 32, voltage_line_x,
       10},
      {"CameraConst", "Camera Constant = " + header(state.cameraC) + " m", 32, 400, 35},
      {"IncidentD", "Incident Beam Direction = " + beam_direction(state), 32, 400, 60},
  };
  for (const Header_Line& line : lines) {
    QLabel* label =
        place_label(this, line.name, Style::Label, line.text, line.width_chars, line.x, line.y);
    // Kept because choosing another zone rewrites this line while the window is open.
    if (std::string_view(line.name) == "IncidentD") {
      incident_label_ = label;
    }
  }
  // A long crystal line (a structure's formula and space group) ends in an ellipsis before the
  // voltage's line covers it; the whole text is its tip.
  auto* crystal_label = findChild<QLabel*>("Crystal_Type");
  // The room is 400 - 40 - 4 = 356 px, less the label's own padding.
  show_fitted(*crystal_label, crystal_label->text(),
              voltage_line_x - crystal_line_x - box_padding_px - crystal_line_gap_px);

  // Starts with an empty figure; show_pattern below fills it and makes the matching readout.
  canvas_ = new Figure_Canvas(Figure{}, screen_pixels_per_inch, this);
  canvas_->setObjectName("canvas");
  place_widget(canvas_, 50, 90);
  show_pattern(pass.computation.result, pass.notes, state);

  connect(place_button(this, "save_button", "Save", 470, 700), &QPushButton::clicked, this,
          &Output_Window::save);
  connect(place_button(this, "retry_button", "ReTry", 540, 700), &QPushButton::clicked, this,
          &Output_Window::retry);
  connect(place_button(this, "quit_button", "QUIT", 610, 700), &QPushButton::clicked, this,
          &Output_Window::end);
  // Left of Save, clear of the readout line that runs below the canvas from its left edge.
  connect(place_button(this, "index_button", "Index", 400, 700), &QPushButton::clicked, this,
          &Output_Window::index);
  connect(place_button(this, "image_button", "Image", image_button_x, image_row_y),
          &QPushButton::clicked, this, &Output_Window::open_image);
  connect(place_button(this, "tilt_button", "Tilt", tilt_button_x, image_row_y),
          &QPushButton::clicked, this, &Output_Window::open_tilt);
  image_controls_ = new Image_Controls(this);
  place_widget(image_controls_, image_controls_x, image_row_y);
  image_controls_->hide();
  // These handlers use recorded_ without a check. That holds because the row stays hidden until
  // show_recorded_pattern has set a pattern; showing it earlier would dereference an empty
  // optional.
  connect(image_controls_, &Image_Controls::curve_clicked, this, [this] {
    recorded_->mapping.curve = next_curve(recorded_->mapping.curve);
    show_recorded();
  });
  connect(image_controls_, &Image_Controls::flip_clicked, this, [this] {
    recorded_->calibration.flip = !recorded_->calibration.flip;
    show_recorded();
  });
  // A typed scale replaces whatever a calibration profile gave, so the profile is dropped along
  // with it and scale_typed marks where the scale now comes from.
  connect(image_controls_, &Image_Controls::scale_typed, this, [this](double scale) {
    recorded_->calibration.scale_nm_inv_per_px = scale;
    recorded_->scale_typed = true;
    recorded_->profile.reset();
    show_recorded();
  });
  connect(image_controls_, &Image_Controls::auto_clicked, this, &Output_Window::auto_index_image);
  phases_button_ = place_button(this, "image_phases_button", "Phases ...", 0, dynamical_y);
  // Placed at x 0 first because the button's width is known just after it is made; the move then
  // puts its right edge at 135 - 5 = 130.
  phases_button_->move(dynamical_x - phases_button_gap - phases_button_->width(),
                       phases_button_->y());
  phases_button_->setToolTip("Add a structure (CIF) for Auto to tell the phase among");
  phases_button_->hide();
  connect(phases_button_, &QPushButton::clicked, this, &Output_Window::add_phase);
  calibration_controls_ = new Calibration_Controls(this);
  // Aligned to the right edge from the controls' own width, so this must follow their
  // construction.
  calibration_controls_->move(width() - calibration_right_gap - calibration_controls_->width(),
                              dynamical_y);
  connect(calibration_controls_, &Calibration_Controls::calibrate_clicked, this,
          &Output_Window::calibrate_image);
  connect(calibration_controls_, &Calibration_Controls::profile_clicked, this,
          &Output_Window::use_profile);
  profiles_path_ = default_profiles_path();
  // Dynamical intensities need a structure. Without one dynamical_ stays unset, and the methods
  // that use it test for that.
  if (structure_) {
    dynamical_ = new Dynamical_Controls(*structure_, this);
    place_widget(dynamical_, dynamical_x, dynamical_y);
    // The first show_pattern ran before these controls existed, so they are given its state here.
    dynamical_->show_pass(shown_state_);
    connect(dynamical_, &Dynamical_Controls::changed, this, [this] {
      // draw_pattern replaces readout_ with a new one that has no selection. The old one is copied
      // first so that the clicked spots stay selected when the thickness or another setting
      // changes.
      const Pattern_Readout before = readout_;
      draw_pattern();
      readout_.keep_selection(before);
      show_readout();
    });
    connect(dynamical_, &Dynamical_Controls::plot_clicked, this, &Output_Window::plot_thickness);
    connect(dynamical_, &Dynamical_Controls::failed, this, [this](const QString& reason) {
      dialogs_.show_error(this, "Error", "No dynamical intensities: " + reason);
    });
  }

  readout_label_ = place_label(this, "readout_label", Style::Label, "", 0, readout_x, readout_y);
  readout_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Names and error texts from files end up here; as plain text, characters such as < are shown
  // and not taken for markup.
  readout_label_->setTextFormat(Qt::PlainText);
  // The label is 395 - 50 = 345 px wide, and one line spacing is added to a single-line box for
  // the second line.
  readout_label_->resize(readout_right - readout_x,
                         box_height(readout_label_->font()) +
                             (readout_lines - 1) * readout_label_->fontMetrics().lineSpacing());
  connect(canvas_, &Figure_Canvas::pointer_moved, this, [this](QPointF position) {
    readout_.hover(position);
    show_readout();
  });
  connect(canvas_, &Figure_Canvas::pointer_left, this, [this] {
    readout_.leave();
    show_readout();
  });
  connect(canvas_, &Figure_Canvas::clicked, this, [this](QPointF position) {
    // While Centre is on, the click belongs to the image and must not also select a spot, hence
    // the early return.
    if (recorded_ && image_controls_->centring()) {
      centre_image_at(position);
      return;
    }
    readout_.click(position);
    show_readout();
  });
  connect(canvas_, &Figure_Canvas::dragged, this, &Output_Window::turn_image);
  connect(canvas_, &Figure_Canvas::escape_pressed, this, [this] {
    readout_.clear();
    show_readout();
  });
}

// Fits the text to the label's inner width and its two lines, so a long message cannot run under
// the buttons.
void Output_Window::show_readout_text(const QString& text) {
  show_fitted(*readout_label_, text, readout_label_->contentsRect().width(), readout_lines);
}

const Figure& Output_Window::figure() const {
  return canvas_->figure();
}

// Brings the text line and the rings on the canvas in step with readout_. It overwrites any
// message standing in the line, so callers with something to say write it after this call.
void Output_Window::show_readout() {
  show_readout_text(QString::fromStdString(readout_.text()));
  canvas_->set_rings(readout_.rings());
}

void Output_Window::save() {
  const std::optional<QString> path =
      dialogs_.ask_save_path(this, "Save Fig", "png", save_filters());
  if (!path) {
    return;
  }
  // Saves the figure as it stands on the canvas, with a recorded image under it if one is open,
  // but at the resolution for files and not that of the screen.
  const Save_Outcome outcome = save_figure(figure(), *path, saved_dots_per_inch);
  if (outcome.ok) {
    return;
  }
  // A failed write must not pass for a saved file: report it as a failed handler, and tell the
  // user, who may pick another name. The reason names the file.
  report_failed_handler("save", outcome.error.toStdString());
  dialogs_.show_error(this, "Error", outcome.error);
}

void Output_Window::show_pattern(const Diffraction_Result& result, const Structure_Notes& notes,
                                 const Parameter_State& state) {
  // Copies are kept because later redraws, such as after a change in the dynamical controls, come
  // without a pass of their own.
  shown_result_ = result;
  shown_notes_ = notes;
  shown_state_ = state;
  // The controls must know the new state before draw_pattern asks them for spots.
  if (dynamical_) {
    dynamical_->show_pass(state);
  }
  draw_pattern();
}

void Output_Window::draw_pattern() {
  const Diffraction_Result& result = shown_result_;
  const Parameter_State& state = shown_state_;
  const std::optional<Pattern_Annotation>& annotation = shown_notes_.annotation;
  const Pattern_Annotation* annotated = annotation ? &*annotation : nullptr;
  // Dynamical spots are derived from the annotated ones, so they need both the controls and an
  // annotation. When there are some, they are drawn in place of the annotation, while the readout
  // gets both.
  const std::optional<Dynamical_Spots> dynamical =
      dynamical_ && annotation ? dynamical_->spots(result, *annotation) : std::nullopt;
  // A cell that gives no rings draws none.
  std::optional<std::vector<Powder_Ring>> rings;
  if (state.rings == 1) {
    Result<std::vector<Powder_Ring>> found = pattern_rings(result, state, structure_);
    rings = found ? std::move(found).value() : std::vector<Powder_Ring>{};
  }
  Figure figure = build_pattern_figure(result, state, switches_of(state),
                                       dynamical ? &dynamical->drawn : annotated,
                                       shown_notes_.kikuchi_strength, rings ? &*rings : nullptr);
  // A rebuilt figure has no underlay, so an open recorded pattern has to be laid under it again or
  // it would vanish with each new zone or tilt.
  if (recorded_) {
    figure.underlay = underlay_of(*recorded_, pass_camera_constant_nm_mm(state_));
  }
  canvas_->set_figure(std::move(figure));
  // Built from the figure now on the canvas, so this must follow set_figure; otherwise the pointer
  // would be matched against the previous pattern.
  readout_ = pattern_readout(result, state, canvas_->figure(), screen_pixels_per_inch, annotated,
                             dynamical ? &*dynamical : nullptr);
}

void Output_Window::plot_thickness() {
  // Null without a structure or before there is a solution; there is then nothing to plot.
  const Bloch_Solution* solution = dynamical_ ? dynamical_->solver().solution() : nullptr;
  if (!solution) {
    return;
  }
  std::vector<Miller_Index> indices;
  // The selection holds places in the readout's list of spots, which are turned into Miller
  // indices to look up the beams in the solution.
  for (const std::size_t s : readout_.selected()) {
    indices.push_back(readout_.spots()[s].record.geometry.hkl);
  }
  Thickness_Plot plot;
  plot.curves = thickness_curves(*solution, indices, max_thickness_nm, thickness_plot_samples);
  // No curves has two causes, told apart by whether anything was selected at all.
  if (plot.curves.curves.empty()) {
    dialogs_.show_error(this, "Error",
                        indices.empty() ? "Click one or two spots first: I(t) plots those."
                                        : "The spots clicked are none of the dynamical beams.");
    return;
  }
  const Index_Notation notation =
      switches_of(shown_state_).four_index ? Index_Notation::four : Index_Notation::three;
  for (const Thickness_Curve& curve : plot.curves.curves) {
    plot.labels.push_back(index_text(curve.index, notation));
  }
  plot.title = structure_header(*structure_) + " " +
               zone_text(pass_conditions(shown_state_).zone, notation) + ", " +
               header_text(shown_state_.accvolt) + " kV";
  // The window is a child of this one and is not modal, so plots for several selections can stand
  // side by side.
  auto* window = new Thickness_Plot_Window(std::move(plot), dialogs_, this);
  window->show();
}

void Output_Window::index() {
  // The search function gets its own copies of the state and the crystal, so it does not depend on
  // this window's members while the dialog runs.
  const Parameter_State pass = state_;
  // With a structure its glides and screws forbid more than the centring: never index with them.
  const Indexing_Crystal crystal = pass_indexing_crystal(state_, structure_);
  const Zone_Search search = [pass, crystal](const Measured_Spots& spots,
                                             const Indexing_Tolerances& tolerances) {
    Zone_Query query = state_zone_query(pass, spots, tolerances);
    query.crystal = crystal;
    return identify_zone(query);
  };
  // The spots clicked so far are offered as measured positions. Cancelling returns nothing and
  // leaves the pattern as it is.
  if (const std::optional<Zone_Candidate> chosen = zone_dialogs_.ask_zone(
          this, search, readout_.selected_positions(),
          switches_of(state_).four_index ? Index_Notation::four : Index_Notation::three)) {
    show_zone(*chosen);
  }
}

void Output_Window::show_zone(const Zone_Candidate& candidate) {
  // A zone picked by hand or in the tilt view was not fitted to the image. auto_index_image sets
  // the flag again after this call when the fit is its own.
  auto_fitted_ = false;
  Parameter_State zone_state = state_;
  zone_state.incident_h = candidate.zone.u;
  zone_state.incident_k = candidate.zone.v;
  zone_state.incident_l = candidate.zone.w;
  // The pass's state holds the deviation as a fraction already; the computation takes the
  // percentage as typed.
  zone_state.spotD = state_.spotD_last;
  // The pass runs on a copy, so the percentage put into spotD does not reach state_, where the
  // deviation must stay a fraction.
  const Pass_Outcome pass = run_pass(zone_state, structure_, zone_state.kikuchi == 1);
  show_pattern(pass.computation.result, pass.notes, zone_state);
  show_readout();
  // The rings round the previous zone's spots go first. Deleting null is harmless when there were
  // none, and the canvas owns the new ones.
  delete canvas_->findChild<Spot_Rings*>("spot_rings");
  new Spot_Rings(canvas_->figure(), screen_pixels_per_inch,
                 spots_at(pass.computation.result, candidate.spots), canvas_);

  // The pair of current and last values is set together, so that both name the zone now shown.
  // This comes after the pass, which worked from the copy.
  state_.incident_h = state_.incident_h_last = candidate.zone.u;
  state_.incident_k = state_.incident_k_last = candidate.zone.v;
  state_.incident_l = state_.incident_l_last = candidate.zone.w;
  incident_label_->setText("Incident Beam Direction = " + beam_direction(state_));
}

// Recomputes the pattern with the crystal tilted and the zone unchanged; state_ takes the two
// angles once the new pattern is up.
void Output_Window::show_tilted(Crystal_Tilt tilt) {
  Parameter_State tilted = state_;
  tilted.tilt_x_deg = tilt.x_deg;
  tilted.tilt_y_deg = tilt.y_deg;
  // As for a chosen zone: the computation takes the deviation as typed.
  tilted.spotD = state_.spotD_last;
  const Pass_Outcome pass = run_pass(tilted, structure_, tilted.kikuchi == 1);
  show_pattern(pass.computation.result, pass.notes, tilted);
  show_readout();
  state_.tilt_x_deg = tilt.x_deg;
  state_.tilt_y_deg = tilt.y_deg;
}

void Output_Window::open_image() {
  if (const std::optional<QString> path =
          dialogs_.ask_open_path(this, "Open Image", image_filters())) {
    show_image(*path);
  }
}

bool Output_Window::show_image(const QString& path) {
  Result<Pattern_Image> image = open_pattern_image(path);
  // A file that cannot be read leaves an image already open, and its calibration, untouched.
  if (!image) {
    dialogs_.show_error(this, "Error", QString::fromStdString(image.error()));
    return false;
  }
  // Half the axis range is the distance from the centre to the plot's edge: a range from -40 to 40
  // mm gives 40. A figure without a range falls back to 1 mm. The first scale is chosen from this
  // so that the image fills the plot.
  const std::optional<Axis_Range>& range = figure().range;
  const double half_range_mm = range ? (range->hi - range->lo) / 2 : 1.0;
  const double filling = filling_scale(*image, half_range_mm, pass_camera_constant_nm_mm(state_));
  show_recorded_pattern(
      open_recorded_pattern(std::make_shared<const Pattern_Image>(std::move(image).value()),
                            filling),
      QFileInfo(path).fileName());
  // What the reader chose for the user, such as which of several images it read.
  if (const std::vector<std::string>& notes = recorded_->image->notes(); !notes.empty()) {
    QStringList lines;
    for (const std::string& note : notes) {
      lines << QString::fromStdString(note);
    }
    show_readout_text(image_name_ + ": " + lines.join("; "));
  }
  return true;
}

void Output_Window::show_recorded_pattern(Recorded_Pattern recorded, const QString& name) {
  // recorded_ must be set before the controls are shown, since their handlers use it unchecked.
  // The image's file name is kept for messages and for handing the pattern on to a later window.
  recorded_ = std::move(recorded);
  image_name_ = name;
  show_recorded();
  image_controls_->show();
  image_controls_->raise();
  phases_button_->show();
  calibration_controls_->show();
  calibration_controls_->raise();
}

void Output_Window::show_recorded() {
  // Takes the current figure and exchanges its underlay alone, so spots, readout and selection
  // survive a change of curve, flip, scale or centre. Requires recorded_ to be set.
  Figure shown = figure();
  shown.underlay = underlay_of(*recorded_, pass_camera_constant_nm_mm(state_));
  canvas_->set_figure(std::move(shown));
  show_readout();
  image_controls_->show_state(*recorded_);
}

void Output_Window::add_phase() {
  const std::optional<QString> path =
      dialogs_.ask_open_path(this, "Add Phase", {"CIF files (*.cif)", "All files (*)"});
  if (!path) {
    return;
  }
  Result<Crystal_Structure> read = read_cif_file(path->toStdString());
  if (!read) {
    dialogs_.show_error(this, "Error", QString::fromStdString(read.error()));
    return;
  }
  // Phases add up over several calls and belong to the open image; opening another image starts
  // with that pattern's own list.
  recorded_->phases.push_back(std::move(read).value());
  std::string names = "Phases for Auto:";
  for (const Candidate_Phase& phase : recorded_phases(state_, structure_, *recorded_)) {
    // The first name follows the colon after a space and later ones follow a comma, as in "Phases
    // for Auto: A, B".
    names += (names.back() == ':' ? " " : ", ") + phase.name;
  }
  show_readout_text(QString::fromStdString(names));
}

void Output_Window::auto_index_image() {
  // Two ways lead on from here: with phases added, the image is compared against each candidate
  // phase; without them, it is indexed as the pass's own crystal.
  const Auto_Index_Query query = recorded_index_query(state_, structure_, *recorded_);
  if (!recorded_->phases.empty()) {
    const Result<Phase_Identification> identified =
        identify_recorded_phase(*recorded_, query, recorded_phases(state_, structure_, *recorded_));
    if (!identified) {
      dialogs_.show_error(
          this, "Error",
          "No indexing of " + image_name_ + ": " + QString::fromStdString(identified.error()));
      return;
    }
    // An identification in doubt changes nothing in the image; the summary in the readout is then
    // the whole outcome.
    if (identified->confident) {
      const Phase_Candidate& best = identified->candidates.front();
      // Set before the redraw, because both branches below lay the image with the calibration they
      // find in recorded_.
      recorded_->calibration = best.zone.fit.calibration;
      // Phase 0 is drawn as this window's pattern, since show_zone computes with the pass's own
      // crystal. For another phase that would give the wrong spots, so just the image is laid
      // anew.
      if (best.phase == 0) {
        Zone_Candidate candidate;
        candidate.zone = best.zone.zone;
        candidate.spots = best.zone.identified;
        show_zone(candidate);
      } else {
        show_recorded();
      }
      image_controls_->show_state(*recorded_);
    }
    // Comes after the redraws, which refresh the readout line.
    show_readout_text(QString::fromStdString(phase_summary(*identified)));
    return;
  }
  const Result<Auto_Index_Result> indexed = auto_index_recorded(*recorded_, query);
  if (!indexed) {
    dialogs_.show_error(
        this, "Error",
        "No indexing of " + image_name_ + ": " + QString::fromStdString(indexed.error()));
    return;
  }
  if (!indexed->accepted) {
    // Not sure: the image stays as it lies, and the readout says why.
    show_readout_text(QString::fromStdString(indexed_zone_summary(*indexed)));
    return;
  }
  const Indexed_Zone& best = indexed->zones.front();
  // The fitted calibration must be in place before show_zone, which redraws the figure and lays
  // the image under it.
  recorded_->calibration = best.fit.calibration;
  Zone_Candidate candidate;
  candidate.zone = best.zone;
  candidate.spots = best.identified;
  show_zone(candidate);
  // Has to follow show_zone, which clears the flag. With it set, the tilt view receives the fitted
  // calibration.
  auto_fitted_ = true;
  // show_zone redraws the image but does not touch the controls, so the new flip and scale are
  // passed to them here.
  image_controls_->show_state(*recorded_);
  show_readout_text(QString::fromStdString(indexed_zone_summary(*indexed)));
}

void Output_Window::calibrate_image() {
  if (!recorded_) {
    return;
  }
  // The pass's own crystal serves as the standard whose rings are looked for; if it cannot, the
  // reason goes to the readout and not to an error dialog.
  const Result<Ring_Phase> standard = pass_ring_standard(state_, structure_);
  if (!standard) {
    show_readout_text(QString::fromStdString("Not sure: " + standard.error()));
    return;
  }
  const Result<Ring_Calibration> calibration =
      calibrate_recorded_rings(*recorded_, *standard, state_.accvolt.value());
  if (!calibration || !calibration->match.confident) {
    // Not sure: the image and its calibration stay as they are.
    show_readout_text(QString::fromStdString(calibration_doubt(calibration, *standard)));
    return;
  }
  const QString offered = QString::fromStdString(default_profile_name(state_));
  const std::optional<QString> typed =
      dialogs_.ask_text(this, "Calibration Profile", "Keep the calibration as:", offered);
  // Cancelling and typing nothing but spaces both give an empty name. The calibration is still
  // applied to the image under the offered name, but no profile is written.
  const QString name = typed ? typed->trimmed() : QString();
  Calibration_Profile profile =
      calibration_profile(*calibration, (name.isEmpty() ? offered : name).toStdString(), state_);
  // Calibration and profile go into recorded_ before show_recorded reads them for the underlay and
  // the controls.
  lay_ring_calibration(*recorded_, *calibration, profile);
  show_recorded();
  std::string text = calibration_text(*calibration, profile);
  if (name.isEmpty()) {
    text += "; not kept as a profile";
  } else {
    // The file is read again just before writing, so that the profiles already kept are written
    // back together with the new one. A failed write is told in the readout and does not undo the
    // calibration of the image.
    Profile_File file = read_profiles(profiles_path_);
    keep_profile(file, profile);
    if (const Result<void> written = write_profiles(profiles_path_, file); !written) {
      text += "; not kept: " + written.error();
    }
  }
  // One profile window at a time: the old one is deleted first, and deleting null is harmless on
  // the first calibration.
  delete ring_profile_window_.data();
  ring_profile_window_ = new Ring_Profile_Window(
      ring_profile_plot(*calibration, *standard, standard->name + ", " + profile.name), dialogs_,
      this);
  ring_profile_window_->show();
  show_readout_text(QString::fromStdString(text));
}

void Output_Window::use_profile() {
  if (!recorded_) {
    return;
  }
  // Read on each use, so a profile kept by Calibrate a moment ago is offered without further
  // bookkeeping.
  const Profile_File file = read_profiles(profiles_path_);
  if (file.profiles.empty()) {
    show_readout_text(QString::fromStdString(
        file.problem.empty() ? "No calibration profile kept yet: Calibrate a standard's rings first"
                             : "No calibration profile: " + file.problem));
    return;
  }
  // The names keep the order of file.profiles, because the choice comes back as a place in this
  // list. Two profiles of the same name therefore stay distinct.
  QStringList names;
  for (const Calibration_Profile& profile : file.profiles) {
    names << QString::fromStdString(profile.name);
  }
  const std::optional<int> chosen =
      dialogs_.ask_choice(this, "Calibration Profile", "Calibrate the image with:", names);
  // Nothing is returned when the user cancels; a number outside the list is treated the same way
  // before it is used as an index.
  if (!chosen || *chosen < 0 || *chosen >= names.size()) {
    return;
  }
  const Calibration_Profile& profile = file.profiles[static_cast<std::size_t>(*chosen)];
  lay_profile(*recorded_, profile);
  show_recorded();
  std::string text = profile_text(profile);
  // Some profiles could be offered although the file has a problem, so the problem is told along
  // with the result.
  if (!file.problem.empty()) {
    text += "; " + file.problem;
  }
  show_readout_text(QString::fromStdString(text));
}

Ring_Profile_Window* Output_Window::ring_profile_window() const {
  return ring_profile_window_.data();
}

Tilt_View* Output_Window::tilt_view() const {
  return tilt_view_.data();
}

void Output_Window::open_tilt() {
  // The calibration is passed on just when Auto fitted the zone now shown; after a zone chosen
  // otherwise, the image need not agree with it.
  const std::optional<Detector_Calibration> fit =
      auto_fitted_ && recorded_ ? std::optional(recorded_->calibration) : std::nullopt;
  // A fresh view is built each time from the current state and selection, replacing the one still
  // open.
  delete tilt_view_.data();
  tilt_view_ = new Tilt_View(window_tilt_setup(state_, structure_, readout_, fit), this);
  connect(tilt_view_, &Tilt_View::zone_chosen, this,
          [this](const Stereogram_Pole& pole, const Zone_Axis& from) {
            Zone_Candidate candidate;
            // Only the zone is filled in: a pole brings no measured spots, so no rings are drawn
            // round any. The readout text follows show_zone, which would overwrite it.
            candidate.zone = pole.zone;
            show_zone(candidate);
            show_readout_text(QString::fromStdString(
                tilt_readout_text(pole, from, switches_of(state_).four_index)));
          });
  connect(tilt_view_, &Tilt_View::crystal_tilt_chosen, this, &Output_Window::show_tilted);
  tilt_view_->show();
}

void Output_Window::centre_image_at(QPointF device) {
  const Figure_Layout layout = figure_layout(figure(), screen_pixels_per_inch);
  // The click has to fall inside the plot area of a figure with an image under it. Otherwise it is
  // ignored and Centre stays on, so the user can click again.
  if (!recorded_ || !figure().underlay || !layout.view || !layout.plot_area.contains(device)) {
    return;
  }
  const QPointF mm = layout.to_data(device);
  // The click goes from device pixels to mm on the plot, then through the underlay as it lies now
  // to a pixel of the image. That needs the present underlay, so it comes before the calibration
  // is changed.
  const Pixel_Point beam = underlay_pixel(*figure().underlay, {mm.x(), mm.y()});
  recorded_->calibration = centred_at(recorded_->calibration, beam.x_px, beam.y_px);
  image_controls_->end_centring();
  show_recorded();
}

void Output_Window::turn_image(QPointF from, QPointF to) {
  const Figure_Layout layout = figure_layout(figure(), screen_pixels_per_inch);
  if (!recorded_ || !figure().underlay || !layout.view) {
    return;
  }
  // A drag counts when it starts on a computed spot; the image is then turned to follow from there
  // to the point of release. Drags from elsewhere do nothing.
  const std::optional<std::size_t> spot = readout_.spot_at(from);
  if (!spot) {
    return;
  }
  // Dividing mm on the plot by the camera constant in nm mm gives nm^-1: with a constant of 2, a
  // spot 10 mm from the centre lies at 5 nm^-1. Both ends of the drag are converted alike.
  const double lambda_l = figure().underlay->camera_constant_nm_mm;
  const Readout_Spot& drawn = readout_.spots()[*spot];
  const QPointF release_mm = layout.to_data(to);
  recorded_->calibration =
      turned_to(recorded_->calibration, {drawn.x / lambda_l, drawn.y / lambda_l},
                {release_mm.x() / lambda_l, release_mm.y() / lambda_l});
  show_recorded();
}

void Output_Window::retry() {
  finish(1);
}

void Output_Window::end() {
  finish(0);
}

void Output_Window::closeEvent(QCloseEvent* event) {
  // Closing the window by its frame counts as QUIT, so the event loop waiting in run_output_window
  // is released in this case too.
  end();
  event->accept();
}

void Output_Window::finish(Whole retry_flag) {
  // The flag is set before the signal goes out, so whoever reacts to the signal or waits on the
  // loop finds the decision already in the state: 1 to try again, 0 to end.
  state_.RetryFlag = retry_flag;
  emit stop_requested();
  hide();
  // Deleted once control is back in the event loop: the handler runs inside a signal of one
  // of the window's own buttons, which must outlive that signal.
  deleteLater();
}

void run_output_window(Parameter_State& state, const Diffraction_Result& result, Dialogs& dialogs,
                       Zone_Dialogs& zone_dialogs, const Crystal_Structure* structure,
                       const std::optional<QString>& image, std::optional<Kept_Image>* kept) {
  run_output_window(state, pass_of(result, state, structure), dialogs, zone_dialogs, structure,
                    image, kept);
}

void run_output_window(Parameter_State& state, const Pass_Outcome& pass, Dialogs& dialogs,
                       Zone_Dialogs& zone_dialogs, const Crystal_Structure* structure,
                       const std::optional<QString>& image, std::optional<Kept_Image>* kept) {
  QEventLoop loop;
  // The window schedules its own deletion when it finishes. The guarded pointer turns null if that
  // happens first, which makes the test and the delete after the loop sound in both cases.
  QPointer<Output_Window> window = new Output_Window(state, pass, dialogs, zone_dialogs, structure);
  // An image kept from an earlier window wins over `image`, since it carries its calibration and
  // phases with it; a path would open the file afresh with a new scale.
  if (kept && *kept) {
    window->show_recorded_pattern((*kept)->recorded, (*kept)->name);
  } else if (image) {
    window->show_image(*image);
  }
  // Connected before the window is shown and the loop starts, so no request to stop can be missed.
  QObject::connect(window, &Output_Window::stop_requested, &loop, &QEventLoop::quit);
  window->show();
  loop.exec();
  // Copied out while the window still exists. If no image was open, *kept is left as it was.
  if (kept && window && window->recorded()) {
    *kept = Kept_Image{*window->recorded(), window->image_name()};
  }
  // retry and end leave the deletion to the event loop, which has already been told to stop;
  // complete it here so that the window is gone when the pass goes on.
  delete window.data();
}

}  // namespace orlenta
