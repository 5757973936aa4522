// Modal dialogs that the windows' handlers open: save, open, error, Index, a text and a choice.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "base/result.h"
#include "indexing/index_text.h"
#include "indexing/measured_spots.h"
#include "indexing/zone_identification.h"

class QWidget;

namespace orlenta {

// The zone candidates of the crystal of a pass for measured spots, best first; a failure names
// the rule that the spots or tolerances break.
using Zone_Search = std::function<Result<std::vector<Zone_Candidate>>(
    const Measured_Spots& spots, const Indexing_Tolerances& tolerances)>;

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

  // The Index dialog: asks for two or three measured spots and the tolerances, runs `search`
  // on them and lists the candidates. `selected` (positions relative to the direct beam, mm)
  // fills the position entries: the spots picked on the canvas; the candidates are written in
  // `notation`. Returns the candidate chosen, or nothing when the user cancels.
  virtual std::optional<Zone_Candidate> ask_zone(QWidget* parent, const Zone_Search& search,
                                                 const std::vector<Screen_Position>& selected,
                                                 Index_Notation notation) = 0;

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

// The Index dialog as the program opens it, modally over `parent`; nothing when cancelled.
using Zone_Dialog = std::function<std::optional<Zone_Candidate>(
    QWidget* parent, const Zone_Search& search, const std::vector<Screen_Position>& selected,
    Index_Notation notation)>;

class Modal_Dialogs : public Dialogs {
 public:
  // `zone_dialog` opens the Index dialog, which lives beside the output window; without one,
  // ask_zone gives nothing.
  explicit Modal_Dialogs(Zone_Dialog zone_dialog = {});

  std::optional<QString> ask_save_path(QWidget* parent, const QString& title,
                                       const QString& default_suffix,
                                       const QStringList& filters) override;
  std::optional<QString> ask_open_path(QWidget* parent, const QString& title,
                                       const QStringList& filters) override;
  void show_error(QWidget* parent, const QString& title, const QString& text) override;
  std::optional<Zone_Candidate> ask_zone(QWidget* parent, const Zone_Search& search,
                                         const std::vector<Screen_Position>& selected,
                                         Index_Notation notation) override;
  std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                  const QString& initial) override;
  std::optional<int> ask_choice(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& items) override;

 private:
  Zone_Dialog zone_dialog_;
};

}  // namespace orlenta
