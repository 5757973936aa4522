#include "tools/pattern_image.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <vector>

#include "figure/save_figure.h"
#include "tools/pattern_options.h"

namespace orlenta {

namespace {

// A message that Qt gives while its platform starts.
struct Held_Message {
  QtMsgType type;
  QString category;
  QString text;
};

// While the platform starts, Qt's messages are held: a platform that cannot start ends in a
// fatal message and an abort, before which the tool ends with its own message and status 2.
struct Platform_Start {
  std::ostream* err = nullptr;
  QString platform;
  std::vector<Held_Message> held;
};

Platform_Start* platform_start = nullptr;

// Qt warns when the session gives no runtime folder and takes one of its own; the tool needs
// none, and the warning says nothing about the run.
bool is_runtime_folder_notice(const Held_Message& message) {
  return message.type == QtWarningMsg &&
         message.text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void hold_start_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    platform_start->held.push_back(
        {type, QString::fromUtf8(context.category ? context.category : ""), text});
    return;
  }
  QStringList reasons;
  for (const Held_Message& message : platform_start->held) {
    if (!is_runtime_folder_notice(message)) {
      reasons.append(message.text.trimmed());
    }
  }
  std::ostream& err = *platform_start->err;
  err << program_name << ": --output: the Qt platform '" << platform_start->platform.toStdString()
      << "' (QT_QPA_PLATFORM) cannot start"
      << (reasons.isEmpty() ? std::string()
                            : " (" + reasons.join(QStringLiteral("; ")).toStdString() + ")")
      << "; images need no display: leave QT_QPA_PLATFORM unset or set it to offscreen\n";
  err.flush();
  std::_Exit(2);
}

// Rendering needs a QGuiApplication (fonts, image writers). The tool never needs a display, so
// it runs on the offscreen platform unless the caller chose one.
std::unique_ptr<QGuiApplication> gui_application(std::ostream& err) {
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

  Platform_Start start{&err, qEnvironmentVariable("QT_QPA_PLATFORM"), {}};
  platform_start = &start;
  const QtMessageHandler previous = qInstallMessageHandler(hold_start_message);
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  qInstallMessageHandler(previous);
  platform_start = nullptr;
  for (const Held_Message& message : start.held) {
    if (!is_runtime_folder_notice(message)) {
      const QByteArray category = message.category.toUtf8();
      const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
      qt_message_output(message.type, context, message.text);
    }
  }
  // The application takes the user's locale; numbers stay in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  return app;
}

}  // namespace

void write_pattern_image(const Figure& figure, const std::string& path, Whole dpi,
                         std::ostream& err) {
  save_with_gui(
      [&] { return save_figure(figure, QString::fromStdString(path), static_cast<double>(dpi)); },
      err);
}

void save_with_gui(const std::function<Save_Outcome()>& save, std::ostream& err) {
  const std::unique_ptr<QGuiApplication> app = gui_application(err);
  const Save_Outcome saved = save();
  if (!saved.ok) {
    throw Cli_Error(saved.error.toStdString());
  }
}

}  // namespace orlenta
