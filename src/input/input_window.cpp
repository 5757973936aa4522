#include "input/input_window.h"

#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <iostream>

#include "control/parameter_acceptance.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

struct System_Button {
  const char* name;
  const char* text;
  int x;
  int y;
};

// Lattice-system codes 1 to 7, in order.
constexpr std::array<System_Button, 7> system_buttons{{
    {"type_button1", "Triclinic", 50, 80},
    {"type_button2", "Monoclinic", 200, 80},
    {"type_button3", "Orthorhombic", 350, 80},
    {"type_button4", "Square", 500, 80},
    {"type_button5", "Trigonal", 50, 110},
    {"type_button6", "Hexagonal", 200, 110},
    {"type_button7", "Cubic", 350, 110},
}};

// A press stopped by a text that does not convert is no user error: it goes to the standard
// error stream as the report of a failed handler (the reason names the entry and its text),
// and the window carries on.
void report_stopped_press(const Acceptance_Outcome& outcome) {
  std::cerr << "Exception in get_parameter: " << outcome.reason << '\n';
}

}  // namespace

Input_Window::Input_Window(Parameter_State& state, Dialogs& dialogs)
    : state_(state), dialogs_(dialogs) {
  setObjectName("start_window");
  setAttribute(Qt::WA_DeleteOnClose);
  set_up_window(*this, "Orlenta", 660, 730, 50, 20);

  place_label(this, "Title_label", Style::Title, "Orlenta", 32, 175, 10);
  place_label(this, "radiobutton_label_0", Style::Heading, "Lattice System", 15, 40, 50);
  selection0_ = new Int_Selection(this, state_.System_No);
  std::array<QRadioButton*, system_buttons.size()> buttons{};
  for (std::size_t i = 0; i < system_buttons.size(); ++i) {
    buttons[i] = make_radio(this, system_buttons[i].name, system_buttons[i].text);
    selection0_->bind(buttons[i], static_cast<Whole>(i) + 1);
  }
  for (std::size_t i = 0; i < system_buttons.size(); ++i) {
    place_widget(buttons[i], system_buttons[i].x, system_buttons[i].y);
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
      report_stopped_press(outcome);
      return;
    case Acceptance_Outcome::Kind::Accepted:
      state_.midx = form.miller_index();
      state_.gl = form.grid_line();
      state_.extinct = form.extinct_spot();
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
