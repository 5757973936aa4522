#include <QApplication>
#include <QLocale>
#include <clocale>

#include "app/retry_loop.h"
#include "control/parameter_state.h"
#include "widgets/dialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orlenta");
  // Each window runs an event loop of its own; closing one never ends the program by itself.
  QApplication::setQuitOnLastWindowClosed(false);
  // Numbers are read and written with a decimal point whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());

  orlenta::Parameter_State state;
  orlenta::Modal_Dialogs dialogs;
  orlenta::run_retry_loop(state, dialogs);
  return 0;
}
