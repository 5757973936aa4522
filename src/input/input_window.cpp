#include "input/input_window.h"

#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <optional>
#include <vector>

#include "control/crystal_catalogue.h"
#include "control/parameter_acceptance.h"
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

}  // namespace

Input_Window::Input_Window(Parameter_State& state, Dialogs& dialogs)
    : state_(state), dialogs_(dialogs) {
  setObjectName("start_window");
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
}

void Input_Window::get_system() {
  state_.System_No = selection0_->value();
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
  // As with stage 2; text typed into the superseded form goes with it.
  form_.reset();
  form_ = std::make_unique<Parameter_Form>(this, state_);
  const Parameter_Form* form = form_.get();
  connect(form_->run_button(), &QPushButton::clicked, this, [this, form] { get_parameter(*form); });
}

void Input_Window::get_parameter(const Parameter_Form& form) {
  const Acceptance_Outcome outcome =
      accept_parameters(state_, [&form](Entry entry) { return form.entry_text(entry); });
  switch (outcome.kind) {
    case Acceptance_Outcome::Kind::Refused:
      dialogs_.show_error(this, "Error", "Out of Range");
      return;
    case Acceptance_Outcome::Kind::Stopped:
      // A text that does not convert is no user error: the press fails as a handler does (the
      // reason names the entry and its text), and the window carries on.
      report_failed_handler("get_parameter", outcome.reason);
      return;
    case Acceptance_Outcome::Kind::Accepted:
      state_.midx = form.miller_index();
      state_.gl = form.grid_line();
      state_.extinct = form.extinct_spot();
      if (const std::optional<Whole> fidx = form.four_index()) {
        state_.fidx = *fidx;
      }
      // Deferred, because the press is still being delivered to a child of this window.
      hide();
      deleteLater();
      return;
  }
}

void run_input_window(Parameter_State& state, Dialogs& dialogs) {
  QEventLoop loop;
  QPointer<Input_Window> window = new Input_Window(state, dialogs);
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  window->show();
  loop.exec();
  // The loop ends early only when the application quits; no window outlives its pass.
  delete window.data();
}

}  // namespace orlenta
