#include "display/output_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <string>

#include "control/number_text.h"
#include "display/figure_canvas.h"
#include "display/figure_resolution.h"
#include "display/pattern_figure.h"
#include "display/save_figure.h"
#include "structure/pattern_annotation.h"
#include "structure/structure_attachment.h"
#include "widgets/handler_report.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

template <typename Value>
QString header(const Value& value) {
  return QString::fromStdString(header_text(value));
}

struct Header_Line {
  const char* name;
  QString text;
  int width_chars;
  int x;  // px from the window's left edge
  int y;  // px from the window's top edge
};

}  // namespace

QStringList Output_Window::save_filters() {
  return {"PNG files (*.png)", "JPEG files (*.jpg)", "TIFF files (*.tif)", "All files (*.*)"};
}

Output_Window::Output_Window(Parameter_State& state, const Diffraction_Result& result,
                             Dialogs& dialogs, const Crystal_Structure* structure)
    : state_(state), dialogs_(dialogs) {
  setObjectName("output_window");
  set_up_window(*this, "Electron Beam Diffraction Pattern", 700, 750, 60, 30);

  std::string crystal_type = state.Crystal_System + " / " + state.Bravais_Lattice;
  if (structure) {
    crystal_type += " / " + structure_header(*structure);
  }
  const Header_Line lines[] = {
      {"Crystal_Type", QString::fromStdString(crystal_type), 50, 40, 10},
      {"Const_a", "a = " + header(state.a), 11, 50, 35},
      {"Const_b", "b = " + header(state.b), 11, 150, 35},
      {"Const_c", "c = " + header(state.c) + " (nm)", 16, 250, 35},
      {"Const_alpha", QStringLiteral("α = ") + header(state.alpha), 11, 50, 60},
      {"Const_beta", QStringLiteral("β = ") + header(state.beta), 11, 150, 60},
      {"Const_gamma", QStringLiteral("γ = ") + header(state.gamma) + " (deg)", 16, 250, 60},
      {"AccVoltage", "Acceleration Voltage = " + header(state.accvolt) + " kV", 32, 400, 10},
      {"CameraConst", "Camera Constant = " + header(state.cameraC) + " m", 32, 400, 35},
      {"IncidentD",
       "Incident Beam Direction = ( " + header(state.incident_h) + " " + header(state.incident_k) +
           " " + header(state.incident_l) + " )",
       32, 400, 60},
  };
  for (const Header_Line& line : lines) {
    place_label(this, line.name, Style::Label, line.text, line.width_chars, line.x, line.y);
  }
  if (structure) {
    // A long formula ends in an ellipsis before the next header line; the whole text is its tip.
    auto* label = findChild<QLabel*>("Crystal_Type");
    label->setToolTip(label->text());
    label->setText(QFontMetrics(label->font())
                       .elidedText(label->text(), Qt::ElideRight, label->contentsRect().width()));
  }

  const std::optional<Pattern_Annotation> annotation =
      structure ? std::optional(annotate_pattern(result, state, *structure)) : std::nullopt;
  canvas_ = new Figure_Canvas(
      build_pattern_figure(result, state, switches_of(state), annotation ? &*annotation : nullptr),
      screen_pixels_per_inch, this);
  canvas_->setObjectName("canvas");
  place_widget(canvas_, 50, 90);

  connect(place_button(this, "save_button", "Save", 470, 700), &QPushButton::clicked, this,
          &Output_Window::save);
  connect(place_button(this, "retry_button", "ReTry", 540, 700), &QPushButton::clicked, this,
          &Output_Window::retry);
  connect(place_button(this, "quit_button", "QUIT", 610, 700), &QPushButton::clicked, this,
          &Output_Window::end);
}

const Figure& Output_Window::figure() const {
  return canvas_->figure();
}

void Output_Window::save() {
  const std::optional<QString> path =
      dialogs_.ask_save_path(this, "Save Fig", "png", save_filters());
  if (!path) {
    return;
  }
  const Save_Outcome outcome = save_figure(figure(), *path, saved_dots_per_inch);
  if (outcome.ok) {
    return;
  }
  // A failed write must not pass for a saved file: report it as a failed handler, and tell the
  // user, who may pick another name. The reason names the file.
  report_failed_handler("save", outcome.error.toStdString());
  dialogs_.show_error(this, "Error", outcome.error);
}

void Output_Window::retry() {
  finish(1);
}

void Output_Window::end() {
  finish(0);
}

void Output_Window::closeEvent(QCloseEvent* event) {
  end();
  event->accept();
}

void Output_Window::finish(Whole retry_flag) {
  state_.RetryFlag = retry_flag;
  emit stop_requested();
  hide();
  // Deleted once control is back in the event loop: the handler runs inside a signal of one
  // of the window's own buttons, which must outlive that signal.
  deleteLater();
}

void run_output_window(Parameter_State& state, const Diffraction_Result& result, Dialogs& dialogs,
                       const Crystal_Structure* structure) {
  QEventLoop loop;
  QPointer<Output_Window> window = new Output_Window(state, result, dialogs, structure);
  QObject::connect(window, &Output_Window::stop_requested, &loop, &QEventLoop::quit);
  window->show();
  loop.exec();
  // retry and end leave the deletion to the event loop, which has already been told to stop;
  // complete it here so that the window is gone when the pass goes on.
  delete window.data();
}

}  // namespace orlenta
