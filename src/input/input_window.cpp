#include "input/input_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <optional>
#include <vector>

#include "crystal/crystal_catalogue.h"
#include "session/parameter_acceptance.h"
#include "structure/read_cif.h"
#include "widgets/fitted_text.h"
#include "widgets/handler_report.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

// The lattice systems' buttons, in the catalogue's order: four to a row, 150 pixels apart.
constexpr int system_buttons_per_row = 4;
constexpr int system_button_x = 50;
constexpr int system_button_dx = 150;
constexpr int system_button_y = 80;
constexpr int system_button_dy = 30;

// "CIF ..." stands beside stage-1 OK and the structure's label after it, up to the window's
// right margin: a row that no stage uses.
constexpr int cif_button_x = 120;
constexpr int structure_label_x = 210;
constexpr int stage_one_ok_y = 150;
constexpr int structure_label_right_px = 640;

// The hint line stands in the free part of RUN's row, up to the same right margin.
constexpr int hint_label_x = 110;
constexpr int run_row_y = 680;

// The local CIF among dropped URLs, if there is one.
std::optional<QString> dropped_cif(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) {
    return std::nullopt;
  }
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && url.toLocalFile().endsWith(".cif", Qt::CaseInsensitive)) {
      return url.toLocalFile();
    }
  }
  return std::nullopt;
}

}  // namespace

Input_Window::Input_Window(Parameter_State& state, Dialogs& dialogs,
                           Structure_Attachment* attachment)
    : state_(state), dialogs_(dialogs), attachment_(attachment ? *attachment : own_attachment_) {
  setObjectName("start_window");
  setAcceptDrops(true);
  setAttribute(Qt::WA_DeleteOnClose);
  set_up_window(*this, "Orlenta", 660, 730, 50, 20);

  place_label(this, "Title_label", Style::Title, "Orlenta", 32, 175, 10);
  place_label(this, "radiobutton_label_0", Style::Heading, "Lattice System", 15, 40, 50);
  selection0_ = new Int_Selection(this, state_.System_No);
  std::vector<QRadioButton*> buttons;
  for (const System_Info& system : lattice_systems()) {
    buttons.push_back(make_radio(this, QStringLiteral("type_button%1").arg(system.code),
                                 QString::fromUtf8(system.name)));
    selection0_->bind(buttons.back(), system.code);
  }
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const int column = static_cast<int>(i) % system_buttons_per_row;
    const int row = static_cast<int>(i) / system_buttons_per_row;
    place_widget(buttons[i], system_button_x + column * system_button_dx,
                 system_button_y + row * system_button_dy);
  }
  QPushButton* ok_button = place_button(this, "ok_button", "OK ?", 40, 150);
  connect(ok_button, &QPushButton::clicked, this, [this] { get_system(); });
  QPushButton* cif_button =
      place_button(this, "cif_button", "CIF ...", cif_button_x, stage_one_ok_y);
  connect(cif_button, &QPushButton::clicked, this, [this] { ask_cif(); });
  structure_label_ =
      place_label(this, "structure_label", Style::Label, "", 0, structure_label_x, stage_one_ok_y);
  structure_label_->resize(structure_label_right_px - structure_label_x,
                           structure_label_->height());
  show_structure();
  hint_label_ = place_label(this, "hint_label", Style::Label, "", 0, hint_label_x, run_row_y);
  hint_label_->resize(structure_label_right_px - hint_label_x, hint_label_->height());
}

void Input_Window::ask_cif() {
  if (const std::optional<QString> path =
          dialogs_.ask_open_path(this, "Open CIF", {"CIF files (*.cif *.CIF)", "All files (*)"})) {
    open_cif(*path);
  }
}

void Input_Window::open_cif(const QString& path) {
  Result<Crystal_Structure> read = read_cif_file(path.toStdString());
  if (!read) {
    dialogs_.show_error(this, "Error", path + ": " + QString::fromStdString(read.error()));
    return;
  }
  attach_structure(attachment_, state_, std::move(read).value());
  // The two OKs, as the user would press them with the structure's choices: the window's own
  // handlers build stage 2 and the form, and find the codes unchanged.
  selection0_->set_value(state_.System_No);
  get_system();
  get_bravais(stage2_->selection());
  show_hint(structure_warning_text(*attachment_.structure));
}

void Input_Window::show_structure() {
  QString text;
  if (attachment_.structure) {
    text = QString::fromStdString(structure_summary(*attachment_.structure));
  } else if (!attachment_.detached_because.empty()) {
    text = "structure detached: " + QString::fromStdString(attachment_.detached_because);
  }
  show_fitted(*structure_label_, text, structure_label_->contentsRect().width());
}

void Input_Window::dragEnterEvent(QDragEnterEvent* event) {
  if (dropped_cif(event->mimeData())) {
    event->acceptProposedAction();
  }
}

void Input_Window::dropEvent(QDropEvent* event) {
  if (const std::optional<QString> path = dropped_cif(event->mimeData())) {
    event->acceptProposedAction();
    open_cif(*path);
  }
}

void Input_Window::get_system() {
  state_.System_No = selection0_->value();
  follow_codes(attachment_, state_);
  show_structure();
  // The superseded stage is deleted rather than covered: the new one, made in the same places,
  // shows and takes the clicks just the same, and presses do not pile up widgets.
  stage2_.reset();
  stage2_ = std::make_unique<Bravais_Stage>(this, state_.System_No, state_.bravais);
  const Int_Selection* selectionb = &stage2_->selection();
  connect(stage2_->ok_button(), &QPushButton::clicked, this,
          [this, selectionb] { get_bravais(*selectionb); });
}

void Input_Window::get_bravais(const Int_Selection& selectionb) {
  state_.bravais = selectionb.value();
  follow_codes(attachment_, state_);
  show_structure();
  // As with stage 2; text typed into the superseded form goes with it.
  form_.reset();
  form_ = std::make_unique<Parameter_Form>(this, state_);
  const Parameter_Form* form = form_.get();
  connect(form_->run_button(), &QPushButton::clicked, this, [this, form] { get_parameter(*form); });
}

void Input_Window::show_hint(const std::string& text) {
  show_fitted(*hint_label_, QString::fromStdString(text), hint_label_->contentsRect().width());
}

void Input_Window::get_parameter(const Parameter_Form& form) {
  show_hint({});
  const Acceptance_Outcome outcome =
      accept_parameters(state_, [&form](Entry entry) { return form.entry_text(entry); });
  switch (outcome.kind) {
    case Acceptance_Outcome::Kind::Refused:
      show_hint(outcome.reason);
      dialogs_.show_error(this, "Error", "Out of Range");
      return;
    case Acceptance_Outcome::Kind::Stopped:
      // A text that does not convert is no user error: the press fails as a handler does (the
      // reason names the entry and its text), and the window carries on.
      show_hint(outcome.reason);
      report_failed_handler("get_parameter", outcome.reason);
      return;
    case Acceptance_Outcome::Kind::Accepted:
      state_.midx = form.miller_index();
      state_.gl = form.grid_line();
      state_.extinct = form.extinct_spot();
      state_.kikuchi = form.kikuchi();
      state_.rings = form.rings();
      if (const std::optional<Whole> fidx = form.four_index()) {
        state_.fidx = *fidx;
      }
      // Deferred, because the press is still being delivered to a child of this window.
      hide();
      deleteLater();
      return;
  }
}

void run_input_window(Parameter_State& state, Dialogs& dialogs, Structure_Attachment* attachment,
                      const std::optional<QString>& cif_path) {
  QEventLoop loop;
  QPointer<Input_Window> window = new Input_Window(state, dialogs, attachment);
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  window->show();
  if (cif_path) {
    window->open_cif(*cif_path);
  }
  loop.exec();
  // The loop ends early only when the application quits; no window outlives its pass.
  delete window.data();
}

}  // namespace orlenta
