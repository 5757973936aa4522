// orlenta-screenshots FOLDER SILICON_CIF: renders the two windows of one pass, headless, to
// FOLDER/input_window.png and FOLDER/output_window.png. The pass is the typical one: a
// face-centred cubic cell, a = 0.4 nm, beam [0 0 1], 200 kV, 1 m, 10 %, order 5. A second
// pass, a hexagonal cell along [0 0 0 1] in four-index notation with two spots clicked, gives
// FOLDER/output_window_measured.png. Silicon along [1 1 0] from `docs/silicon.cif` with the
// Dynamical switch on and two spots clicked gives FOLDER/output_window_dynamical.png and their
// I(t) plot FOLDER/silicon_110_thickness.png. The typical pass with (2 0 0) clicked
// and Tilt pressed gives FOLDER/tilt_view.png, the pointer on the pole of [1 1 2], the default
// holder profile. A synthetic recording of gold rings (as the test suite draws them), opened
// over gold's pattern and calibrated, gives FOLDER/output_window_calibrated.png and its ring
// profile FOLDER/gold_ring_profile.png; with RECORDINGS, the recording is written there too
// (gold_rings.tif), with aluminium along [0 0 1] (al_001.tif) and the CIFs of aluminium and
// magnesium, for the README's command-line examples.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/miller_index.h"
#include "figure/figure_renderer.h"
#include "figure/figure_resolution.h"
#include "figure/save_thickness_plot.h"
#include "gold_cif.h"
#include "image/tiff_io.h"
#include "input/input_window.h"
#include "output/dynamical_controls.h"
#include "output/dynamical_solver.h"
#include "output/figure_canvas.h"
#include "output/output_window.h"
#include "output/ring_profile_window.h"
#include "output/thickness_plot_window.h"
#include "output/tilt_view.h"
#include "output/zone_dialogs.h"
#include "phase_recordings.h"
#include "physics/compute_pattern.h"
#include "session/name_setting.h"
#include "session/parameter_state.h"
#include "session/pattern_pass.h"
#include "session/state_computation.h"
#include "session/structure_attachment.h"
#include "structure/read_cif.h"
#include "synthetic_pattern.h"
#include "synthetic_rings.h"
#include "widgets/dialogs.h"

namespace {

using orlenta::Input_Window;

// No modal window may open headless: an error box goes to standard error instead.
class Headless_Dialogs : public orlenta::Dialogs {
 public:
  std::optional<QString> ask_save_path(QWidget*, const QString&, const QString&,
                                       const QStringList&) override {
    return std::nullopt;
  }
  std::optional<QString> ask_open_path(QWidget*, const QString&, const QStringList&) override {
    return std::nullopt;
  }
  void show_error(QWidget*, const QString& title, const QString& text) override {
    std::fprintf(stderr, "orlenta-screenshots: %s: %s\n", qPrintable(title), qPrintable(text));
    failed = true;
  }
  // Calibrate keeps its profile under the name it offers.
  std::optional<QString> ask_text(QWidget*, const QString&, const QString&,
                                  const QString& initial) override {
    return initial;
  }
  std::optional<int> ask_choice(QWidget*, const QString&, const QString&,
                                const QStringList&) override {
    return std::nullopt;
  }
  bool failed = false;
};

// The Index dialog is never asked for: a headless run cancels it.
class Headless_Zone_Dialogs : public orlenta::Zone_Dialogs {
 public:
  std::optional<orlenta::Zone_Candidate> ask_zone(QWidget*, const orlenta::Zone_Search&,
                                                  const std::vector<orlenta::Screen_Position>&,
                                                  orlenta::Index_Notation) override {
    return std::nullopt;
  }
};

template <typename W>
W* find(QWidget& window, const char* name) {
  W* widget = window.findChild<W*>(name);
  if (widget == nullptr) {
    std::fprintf(stderr, "orlenta-screenshots: the input window has no %s\n", name);
  }
  return widget;
}

bool click(QWidget& window, const char* name) {
  auto* button = find<QAbstractButton>(window, name);
  if (button != nullptr) {
    button->click();
  }
  return button != nullptr;
}

bool type(QWidget& window, const char* name, const char* text) {
  auto* entry = find<QLineEdit>(window, name);
  if (entry != nullptr) {
    entry->setText(text);
  }
  return entry != nullptr;
}

// Fills the three stages as a user would, leaving the window open before RUN.
bool fill_typical_pass(QWidget& window) {
  struct Typed {
    const char* entry;
    const char* text;
  };
  const Typed values[] = {
      {"a_in", "0.4"},       {"incident_h_in", "0"}, {"incident_k_in", "0"}, {"incident_l_in", "1"},
      {"accvolt_in", "200"}, {"cameraC_in", "1"},    {"spotD_in", "10"},     {"order_in", "5"},
  };
  bool complete = click(window, "type_button7") && click(window, "ok_button") &&
                  click(window, "bravais_buttonb6") && click(window, "ok_button2");
  for (const Typed& value : values) {
    complete = type(window, value.entry, value.text) && complete;
  }
  return complete;
}

bool write_grab(QWidget& window, const QString& path) {
  const bool written = window.grab().save(path, "PNG");
  std::fprintf(stderr, "%s %s\n", written ? "wrote" : "could not write", qPrintable(path));
  return written;
}

// A hexagonal cell (a = 0.32 nm, c = 0.52 nm) along [0 0 1], order 3, four-index labels on.
orlenta::Parameter_State hexagonal_pass() {
  using orlenta::Number;
  orlenta::Parameter_State state;
  state.System_No = orlenta::system_code::hexagonal;
  state.bravais = orlenta::lattice_code::primitive;
  state.a = state.b = Number::floating(0.32);
  state.c = Number::floating(0.52);
  state.alpha = state.beta = Number::whole(90);
  state.gamma = Number::whole(120);
  state.incident_h = 0;
  state.incident_k = 0;
  state.incident_l = 1;
  state.accvolt = Number::whole(200);
  state.hkl_order = 3;
  state.fidx = 1;
  return state;
}

// Clicks the canvas where the spot of `g` is drawn, as a user would: a press and a release.
bool click_spot(orlenta::Output_Window& window, const orlenta::Diffraction_Result& result,
                const orlenta::Miller_Index& g) {
  auto* canvas = window.findChild<orlenta::Figure_Canvas*>("canvas");
  if (canvas == nullptr) {
    std::fprintf(stderr, "orlenta-screenshots: the output window has no canvas\n");
    return false;
  }
  const orlenta::Figure_Layout layout =
      orlenta::figure_layout(canvas->figure(), orlenta::screen_pixels_per_inch);
  for (std::size_t row = 0; row < result.indices.size(); ++row) {
    if (orlenta::miller_of(result.indices[row], result.hkl_order) == g) {
      const orlenta::Spot& spot = result.diff_spot[row];
      const QPointF at = layout.to_device(spot.x, spot.y);
      QMouseEvent press(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(canvas, &press);
      QMouseEvent release(QEvent::MouseButtonRelease, at, canvas->mapToGlobal(at), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(canvas, &release);
      return true;
    }
  }
  std::fprintf(stderr, "orlenta-screenshots: no spot %d %d %d\n", g.h, g.k, g.l);
  return false;
}

// Tilt on the window, with the pointer on the pole of `zone`, grabbed to `path`.
bool write_tilt_view(orlenta::Output_Window& window, const orlenta::Zone_Axis& zone,
                     const QString& path) {
  if (!click(window, "tilt_button") || window.tilt_view() == nullptr) {
    return false;
  }
  orlenta::Tilt_View& view = *window.tilt_view();
  const orlenta::Stereogram_Layout layout =
      orlenta::stereogram_layout(view.figure(), orlenta::screen_pixels_per_inch);
  std::optional<QPointF> at;
  for (const orlenta::Stereogram_Pole& pole : view.figure().picture.poles) {
    if (pole.zone == zone) {
      at = layout.to_device(pole.at);
    }
  }
  if (at) {
    view.hover(*at);
  }
  return write_grab(view, path);
}

// Silicon along [1 1 0] at 200 kV, order 4, with the Dynamical switch on at its first thickness
// and (0 0 2) and (1 1 1) clicked: the window, and the I(t) plot of the two spots.
bool silicon_dynamical(const QDir& folder, const char* cif, orlenta::Dialogs& dialogs) {
  orlenta::Result<orlenta::Crystal_Structure> silicon = orlenta::read_cif_file(cif);
  if (!silicon) {
    std::fprintf(stderr, "orlenta-screenshots: %s: %s\n", cif, silicon.error().c_str());
    return false;
  }
  orlenta::Parameter_State state;
  orlenta::Structure_Attachment attachment;
  attach_structure(attachment, state, silicon.value());
  state.incident_h = 1;
  state.incident_k = 1;
  state.incident_l = 0;
  state.accvolt = orlenta::Number::whole(200);
  state.hkl_order = 4;
  orlenta::set_names(state);
  const orlenta::Pass_Outcome pass = orlenta::run_pass(state, &silicon.value(), state.kikuchi == 1);
  Headless_Zone_Dialogs zone_dialogs;
  orlenta::Output_Window window(state, pass, dialogs, zone_dialogs, &silicon.value());
  window.show();
  auto* dynamical = window.findChild<orlenta::Dynamical_Controls*>("dynamical_controls");
  auto* on = window.findChild<QCheckBox*>("dynamical_switch");
  if (dynamical == nullptr || on == nullptr) {
    std::fprintf(stderr, "orlenta-screenshots: the output window has no Dynamical switch\n");
    return false;
  }
  QEventLoop solving;
  QObject::connect(&dynamical->solver(), &orlenta::Dynamical_Solver::solved, &solving,
                   &QEventLoop::quit);
  QObject::connect(&dynamical->solver(), &orlenta::Dynamical_Solver::failed, &solving,
                   &QEventLoop::quit);
  on->setChecked(true);
  if (dynamical->solver().solving()) {
    solving.exec();
  }
  bool ok = click_spot(window, pass.computation.result, {0, 0, 2});
  ok = click_spot(window, pass.computation.result, {1, -1, 1}) && ok;
  ok = write_grab(window, folder.filePath("output_window_dynamical.png")) && ok;
  ok = click(window, "thickness_plot_button") && ok;
  auto* plot = window.findChild<orlenta::Thickness_Plot_Window*>("thickness_plot_window");
  if (plot == nullptr) {
    std::fprintf(stderr, "orlenta-screenshots: I(t) opened no plot\n");
    return false;
  }
  const QString path = folder.filePath("silicon_110_thickness.png");
  const orlenta::Save_Outcome saved =
      orlenta::save_thickness_plot(plot->plot(), path, orlenta::screen_pixels_per_inch * 1.5);
  std::fprintf(stderr, "%s %s\n", saved.ok ? "wrote" : qPrintable(saved.error), qPrintable(path));
  return ok && saved.ok;
}

// `image` as a 16-bit TIFF at `path`.
bool write_tiff_file(const orlenta::Pattern_Image& image, const QString& path) {
  const std::vector<std::byte> pixels = orlenta::uint16_pixels(image);
  const orlenta::Result<std::vector<std::byte>> bytes =
      orlenta::write_tiff({image.width(), image.height(), orlenta::Pixel_Type::uint16, pixels});
  QFile file(path);
  const bool written =
      bytes && file.open(QIODevice::WriteOnly) &&
      file.write(reinterpret_cast<const char*>(bytes->data()),
                 static_cast<qint64>(bytes->size())) == static_cast<qint64>(bytes->size());
  std::fprintf(stderr, "%s %s\n", written ? "wrote" : "could not write", qPrintable(path));
  return written;
}

bool write_text_file(std::string_view text, const QString& path) {
  QFile file(path);
  const bool written =
      file.open(QIODevice::WriteOnly) &&
      file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  std::fprintf(stderr, "%s %s\n", written ? "wrote" : "could not write", qPrintable(path));
  return written;
}

// Gold rings at 0.03 nm^-1 per pixel, 1.5 % elliptic, with noise, a halo and a beam stop.
orlenta::Pattern_Image gold_ring_recording() {
  orlenta::test::Ring_Scene scene;
  scene.centre_x_px = 517.4;
  scene.centre_y_px = 503.2;
  scene.ellipticity = 0.015;
  scene.major_axis_deg = 35.0;
  scene.stop_radius_px = 14.0;
  scene.stop_x_px = scene.centre_x_px + 3.0;
  scene.stop_y_px = scene.centre_y_px - 2.0;
  scene.stop_arm_width_px = 9.0;
  scene.texture = 0.15;
  scene.rings = orlenta::test::gold_rings(0.03, 500, 2500);
  return orlenta::test::draw_ring_scene(scene);
}

// Gold from its CIF at 200 kV and 0.3 m along [0 0 1], the ring recording opened and
// calibrated: the window and the profile plot. The profile is kept in a folder of its own.
bool gold_calibrated(const QDir& folder, const std::optional<QDir>& recordings,
                     orlenta::Dialogs& dialogs) {
  const orlenta::Crystal_Structure gold = orlenta::read_cif_text(orlenta::test::gold_cif).value();
  orlenta::Parameter_State state;
  orlenta::Structure_Attachment attachment;
  attach_structure(attachment, state, gold);
  state.incident_h = 0;
  state.incident_k = 0;
  state.incident_l = 1;
  state.accvolt = orlenta::Number::whole(200);
  state.cameraC = orlenta::Number::floating(0.3);
  state.hkl_order = 3;
  orlenta::set_names(state);
  const QTemporaryDir scratch;
  const QString image = scratch.filePath("gold_rings.tif");
  const orlenta::Pattern_Image rings = gold_ring_recording();
  bool ok = write_tiff_file(rings, image);
  if (recordings) {
    ok = write_tiff_file(rings, recordings->filePath("gold_rings.tif")) && ok;
  }
  const orlenta::Pattern_Computation pass = orlenta::compute_pattern(state);
  Headless_Zone_Dialogs zone_dialogs;
  orlenta::Output_Window window(state, pass.result, dialogs, zone_dialogs, &gold);
  window.set_profiles_path(scratch.filePath("profiles.json"));
  window.show();
  ok = window.show_image(image) && ok;
  ok = click(window, "calibrate_button") && ok;
  ok = write_grab(window, folder.filePath("output_window_calibrated.png")) && ok;
  orlenta::Ring_Profile_Window* profile = window.ring_profile_window();
  if (profile == nullptr) {
    std::fprintf(stderr, "orlenta-screenshots: Calibrate opened no profile plot\n");
    return false;
  }
  return write_grab(*profile, folder.filePath("gold_ring_profile.png")) && ok;
}

// Aluminium along [0 0 1] at 0.08 nm^-1 per pixel, turned by 17 degrees, and the CIFs of
// aluminium and magnesium.
bool phase_recordings(const QDir& recordings) {
  const orlenta::Crystal_Structure aluminium =
      orlenta::read_cif_text(std::string(orlenta::test::aluminium_cif)).value();
  orlenta::test::Phase_Recording recording;
  recording.rotation_deg = 17.0;
  recording.centre_x_px = 251.6;
  recording.centre_y_px = 260.3;
  bool ok = write_tiff_file(orlenta::test::phase_recording(aluminium, recording),
                            recordings.filePath("al_001.tif"));
  ok = write_text_file(orlenta::test::aluminium_cif, recordings.filePath("al.cif")) && ok;
  return write_text_file(orlenta::test::magnesium_cif, recordings.filePath("mg.cif")) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: orlenta-screenshots FOLDER SILICON_CIF [RECORDINGS]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  // The holder profile as it is by default, not as this user keeps it.
  const QTemporaryDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "orlenta-screenshots: cannot make %s\n", argv[1]);
    return 1;
  }

  orlenta::Parameter_State state;
  Headless_Dialogs dialogs;
  Headless_Zone_Dialogs zone_dialogs;
  bool ok = true;

  QPointer<Input_Window> input = new Input_Window(state, dialogs);
  input->show();
  ok = fill_typical_pass(*input) && ok;
  ok = write_grab(*input, folder.filePath("input_window.png")) && ok;
  // RUN stores and accepts the values; the accepted window deletes itself.
  ok = click(*input, "run_button") && ok;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete input.data();

  orlenta::set_names(state);
  const orlenta::Pass_Outcome pass = orlenta::run_pass(state, nullptr, false);
  orlenta::Output_Window output(state, pass, dialogs, zone_dialogs);
  output.show();
  ok = write_grab(output, folder.filePath("output_window.png")) && ok;
  ok = click_spot(output, pass.computation.result, {2, 0, 0}) && ok;
  ok = write_tilt_view(output, {1, 1, 2}, folder.filePath("tilt_view.png")) && ok;

  orlenta::Parameter_State hexagonal = hexagonal_pass();
  orlenta::set_names(hexagonal);
  const orlenta::Pass_Outcome measured = orlenta::run_pass(hexagonal, nullptr, false);
  orlenta::Output_Window reading(hexagonal, measured, dialogs, zone_dialogs);
  reading.show();
  ok = click_spot(reading, measured.computation.result, {1, 0, 0}) && ok;
  ok = click_spot(reading, measured.computation.result, {1, 1, 0}) && ok;
  ok = write_grab(reading, folder.filePath("output_window_measured.png")) && ok;
  ok = silicon_dynamical(folder, argv[2], dialogs) && ok;
  std::optional<QDir> recordings;
  if (argc == 4) {
    recordings = QDir(QString::fromLocal8Bit(argv[3]));
    ok = recordings->mkpath(".") && phase_recordings(*recordings) && ok;
  }
  ok = gold_calibrated(folder, recordings, dialogs) && ok;
  return ok && !dialogs.failed ? 0 : 1;
}
