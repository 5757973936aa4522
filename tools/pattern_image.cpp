#include "tools/pattern_image.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <clocale>
#include <memory>

#include "display/save_figure.h"
#include "tools/pattern_options.h"

namespace orlenta {

namespace {

// Rendering needs a QGuiApplication (fonts, image writers). The tool never needs a display, so
// it runs on the offscreen platform unless the caller chose one.
std::unique_ptr<QGuiApplication> gui_application() {
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (qobject_cast<QGuiApplication*>(existing) == nullptr) {
      throw Cli_Error("images need a GUI application, and a non-GUI one is already running");
    }
    return nullptr;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static int argc = 1;
  static char name[] = "orlenta-pattern";
  static char* argv[] = {name, nullptr};
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  // The application takes the user's locale; numbers stay in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  return app;
}

}  // namespace

void write_pattern_image(const Figure& figure, const std::string& path, Whole dpi) {
  const std::unique_ptr<QGuiApplication> app = gui_application();
  const Save_Outcome saved =
      save_figure(figure, QString::fromStdString(path), static_cast<double>(dpi));
  if (!saved.ok) {
    throw Cli_Error(saved.error.toStdString());
  }
}

}  // namespace orlenta
