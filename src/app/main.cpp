#include <QApplication>
#include <QLocale>
#include <QString>
#include <clocale>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/program_answer.h"
#include "app/retry_loop.h"
#include "output/zone_dialogs.h"
#include "session/parameter_state.h"
#include "session/structure_attachment.h"
#include "widgets/dialogs.h"

int main(int argc, char** argv) {
  // --version and --help are answered without a display; every other argument is Qt's.
  if (const auto answer =
          orlenta::program_answer(std::vector<std::string>(argv + 1, argv + argc))) {
    std::cout << *answer << std::flush;
    return std::cout ? 0 : 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Orlenta");
  // Each window runs an event loop of its own; closing one never ends the program by itself.
  QApplication::setQuitOnLastWindowClosed(false);
  // Numbers are read and written with a decimal point whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());

  // QApplication has taken its own options out of argv; what is left may name a CIF and a
  // recorded pattern.
  std::optional<QString> cif;
  if (const auto file = orlenta::file_argument(std::vector<std::string>(argv + 1, argv + argc))) {
    cif = QString::fromLocal8Bit(file->c_str());
  }

  std::optional<QString> image;
  if (const auto file = orlenta::image_argument(std::vector<std::string>(argv + 1, argv + argc))) {
    image = QString::fromLocal8Bit(file->c_str());
  }

  orlenta::Parameter_State state;
  orlenta::Modal_Dialogs dialogs;
  orlenta::Modal_Zone_Dialogs zone_dialogs;
  orlenta::Structure_Attachment attachment;
  orlenta::run_retry_loop(state, dialogs, zone_dialogs, attachment, cif, image);
  return 0;
}
