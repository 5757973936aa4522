// Modal dialogs that the windows' handlers open: save, open, error, a text and a choice.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace orlenta {

// The modal dialogs the windows' handlers open. The program uses Modal_Dialogs; tests inject
// a fake that answers at once, so that no handler ever waits in a modal window under test.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A save-file dialog. `filters` are Qt name filters in order ("PNG files (*.png)", ...);
  // a name typed without an extension gets the one of the chosen filter, or `default_suffix`
  // (without the dot) when the filter names none of its own ("All files (*.*)").
  // Returns the chosen path, or nothing when the user cancels.
  virtual std::optional<QString> ask_save_path(QWidget* parent, const QString& title,
                                               const QString& default_suffix,
                                               const QStringList& filters) = 0;

  // An open-file dialog for an existing file, with Qt name filters in order ("CIF files (*.cif)",
  // ...). Returns the chosen path, or nothing when the user cancels.
  virtual std::optional<QString> ask_open_path(QWidget* parent, const QString& title,
                                               const QStringList& filters) = 0;

  // A modal error box with a title and a text.
  virtual void show_error(QWidget* parent, const QString& title, const QString& text) = 0;

  // A line of text to type, starting from `initial`. Returns the text, or nothing when the user
  // cancels.
  virtual std::optional<QString> ask_text(QWidget* parent, const QString& title,
                                          const QString& label, const QString& initial) = 0;

  // One of `items` to choose. Returns its place in the list, or nothing when the user cancels.
  virtual std::optional<int> ask_choice(QWidget* parent, const QString& title, const QString& label,
                                        const QStringList& items) = 0;
};

// The extension, without the dot, of the first pattern of a name filter: "jpg" for
// "JPEG files (*.jpg)"; `fallback` for a filter whose pattern has no extension of its own.
QString filter_suffix(const QString& filter, const QString& fallback);

class Modal_Dialogs : public Dialogs {
 public:
  std::optional<QString> ask_save_path(QWidget* parent, const QString& title,
                                       const QString& default_suffix,
                                       const QStringList& filters) override;
  std::optional<QString> ask_open_path(QWidget* parent, const QString& title,
                                       const QStringList& filters) override;
  void show_error(QWidget* parent, const QString& title, const QString& text) override;
  std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                  const QString& initial) override;
  std::optional<int> ask_choice(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& items) override;
};

}  // namespace orlenta
