/*
 * Builds the dialog that turns measured spots into a list of candidate zones and hands back the
 * one picked. The constructor lays out the entries and wires the buttons; search() reads the
 * entries afresh on each run, converts them to measured spots and tolerances, and passes both to
 * the search function given at construction. The answers are held in candidates_ in the order of
 * the list's rows, and chosen() relies on that to turn the current row into a candidate.
 * run_index_dialog wraps the whole exchange in one modal call.
 */
#include "output/index_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <string>
#include <utility>

#include "base/number_text.h"
#include "base/text_to_number.h"
#include "widgets/styles.h"

namespace orlenta {

namespace {

constexpr int entry_chars = 8;
// The tolerance is kept as a fraction but typed in percent: an entry of 5 becomes 0.05.
constexpr double percent = 100.0;
// Upper limit on the candidates kept after a search, and so on the rows of the list.
constexpr int shown_candidates = 50;
// Positions picked on the canvas, as the readout line shows them.
constexpr int position_decimals = 2;
constexpr const char* residual_format = "%.3g";

// The number in an entry: nothing for a blank one; a failure naming the entry otherwise.
Result<std::optional<double>> entry_value(const QLineEdit& entry, const QString& name) {
  // Trimmed first, so an entry holding nothing but spaces counts as blank and not as a bad number.
  const std::string text = entry.text().trimmed().toStdString();
  if (text.empty()) {
    return std::optional<double>{};
  }
  const Floating_Conversion value = convert_floating(text);
  if (value.status != Conversion_Status::Converted) {
    return failure(name.toStdString() + " '" + text + "' is not a number");
  }
  return std::optional<double>{value.value};
}

// Puts a caption at `column` and its entry at `column` + 1, so pairs starting at columns 0 and 2
// fill columns 0 to 3. `name` becomes the object name, which search() also uses in its messages: a
// bad first radius is reported as r1.
QLineEdit* add_entry(QGridLayout& grid, QWidget* parent, const QString& name,
                     const QString& caption, int row, int column, const QString& text = {}) {
  auto* label = new QLabel(caption, parent);
  apply_style(*label, Style::Label);
  grid.addWidget(label, row, column);
  auto* entry = new QLineEdit(text, parent);
  entry->setObjectName(name);
  apply_style(*entry, Style::Entry);
  entry->setFixedWidth(box_width(entry->font(), entry_chars));
  grid.addWidget(entry, row, column + 1);
  return entry;
}

}  // namespace

QString candidate_text(const Zone_Candidate& candidate, Index_Notation notation) {
  std::string text = zone_text(candidate.zone, notation) + ' ';
  for (const Miller_Index& g : candidate.spots) {
    text += ' ' + index_text(g, notation);
  }
  // Three significant digits with sign and exponent stay far below 32 characters, so nothing is
  // cut off; a residual of 0.01234 is written 0.0123.
  char residual[32];
  std::snprintf(residual, sizeof residual, residual_format, candidate.residual);
  text += "   residual ";
  text += residual;
  return QString::fromStdString(text);
}

QString candidates_found_text(std::size_t count) {
  if (count == 0) {
    return QStringLiteral("No zone fits within the tolerances");
  }
  if (count == 1) {
    return QStringLiteral("1 candidate");
  }
  return QStringLiteral("%1 candidates, best first").arg(static_cast<qulonglong>(count));
}

Index_Dialog::Index_Dialog(QWidget* parent, Zone_Search search,
                           const std::vector<Screen_Position>& selected, Index_Notation notation)
    : QDialog(parent), search_(std::move(search)), notation_(notation) {
  setObjectName("index_dialog");
  setWindowTitle("Index the Pattern");
  auto* layout = new QVBoxLayout(this);

  auto* grid = new QGridLayout;
  // A default-constructed value supplies the tolerances first shown, so the dialog and the
  // indexing code share one set of defaults.
  const Indexing_Tolerances defaults;
  for (int i = 0; i < 3; ++i) {
    const QString n = QString::number(i + 1);
    radius_entries_[i] = add_entry(*grid, this, "r" + n, "R" + n + " (mm)", i, 0);
  }
  const QString angle_names[] = {"1-2", "1-3", "2-3"};
  const QString angle_objects[] = {"angle_12", "angle_13", "angle_23"};
  for (int i = 0; i < 3; ++i) {
    angle_entries_[i] =
        add_entry(*grid, this, angle_objects[i], "angle " + angle_names[i] + " (deg)", i, 2);
  }
  auto* or_label = new QLabel("or the positions relative to the direct beam:", this);
  apply_style(*or_label, Style::Label);
  grid->addWidget(or_label, 3, 0, 1, 6);
  for (int i = 0; i < 3; ++i) {
    const QString n = QString::number(i + 1);
    // x and y of spot i go to places 2i and 2i + 1, so the third spot has places 4 and 5; the
    // prefill below uses the same rule.
    position_entries_[2 * i] = add_entry(*grid, this, "x" + n, "x" + n + " (mm)", 4 + i, 0);
    position_entries_[2 * i + 1] = add_entry(*grid, this, "y" + n, "y" + n + " (mm)", 4 + i, 2);
  }
  // Spots beyond the third are ignored. search() reads the text back, so it works with the rounded
  // position: 12.3456 mm is searched as 12.35.
  for (std::size_t i = 0; i < selected.size() && i < 3; ++i) {
    position_entries_[2 * i]->setText(QString::number(selected[i].x, 'f', position_decimals));
    position_entries_[2 * i + 1]->setText(QString::number(selected[i].y, 'f', position_decimals));
  }
  radius_tolerance_ = add_entry(*grid, this, "r_tolerance", "R tolerance (%)", 7, 0,
                                QString::fromStdString(double_to_text(
                                    defaults.radius_fraction * percent, Text_Form::Header)));
  angle_tolerance_ =
      add_entry(*grid, this, "angle_tolerance", "angle tolerance (deg)", 7, 2,
                QString::fromStdString(double_to_text(defaults.angle, Text_Form::Header)));
  auto* search_button = new QPushButton("Search", this);
  search_button->setObjectName("search_button");
  apply_style(*search_button, Style::Button);
  // Enter in any entry searches; the box's buttons take Enter only when they have the focus.
  search_button->setDefault(true);
  grid->addWidget(search_button, 7, 4, 1, 2);
  layout->addLayout(grid);

  list_ = new QListWidget(this);
  list_->setObjectName("candidate_list");
  list_->setMinimumSize(520, 200);
  layout->addWidget(list_);
  status_ = new QLabel(this);
  status_->setObjectName("index_status");
  apply_style(*status_, Style::Label);
  status_->setWordWrap(true);
  layout->addWidget(status_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  show_button_ = buttons->addButton("Show", QDialogButtonBox::AcceptRole);
  show_button_->setObjectName("show_button");
  show_button_->setEnabled(false);
  // Qt makes push buttons in a dialog auto-default, which would let one of these take over from
  // Search as the default button.
  for (QAbstractButton* button : buttons->buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(button)) {
      push->setAutoDefault(false);
    }
  }
  layout->addWidget(buttons);

  connect(search_button, &QPushButton::clicked, this, &Index_Dialog::search);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A current row of -1 means no selection, so Show can be pressed just while there is a candidate
  // to return.
  connect(list_, &QListWidget::currentRowChanged, this,
          [this](int row) { show_button_->setEnabled(row >= 0); });
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void Index_Dialog::search() {
  // The old answers go before the entries are read, so a refused search cannot leave candidates
  // that belong to other numbers.
  list_->clear();
  candidates_.clear();
  const auto refuse = [this](const std::string& why) {
    status_->setText(QString::fromStdString(why));
  };

  // Positions take precedence: once one of them is filled in, the radii and angles are neither
  // used nor checked. They are read when all six position entries are blank.
  std::vector<double> positions;
  for (std::size_t i = 0; i < position_entries_.size(); ++i) {
    const auto value = entry_value(*position_entries_[i], position_entries_[i]->objectName());
    if (!value) {
      return refuse(value.error());
    }
    if (value.value()) {
      positions.push_back(*value.value());
    } else if (i % 2 == 1 && positions.size() % 2 == 1) {
      return refuse("give both x and y of a spot");
    }
  }
  Measured_Spots spots;
  if (!positions.empty()) {
    std::vector<Screen_Position> screen;
    for (std::size_t i = 0; i + 1 < positions.size(); i += 2) {
      screen.push_back({positions[i], positions[i + 1]});
    }
    const Result<Measured_Spots> measured = measure_spots(screen);
    if (!measured) {
      return refuse(measured.error());
    }
    spots = measured.value();
  } else {
    for (QLineEdit* entry : radius_entries_) {
      const auto value = entry_value(*entry, entry->objectName());
      if (!value) {
        return refuse(value.error());
      }
      if (value.value()) {
        spots.radii.push_back(*value.value());
      }
    }
    for (QLineEdit* entry : angle_entries_) {
      const auto value = entry_value(*entry, entry->objectName());
      if (!value) {
        return refuse(value.error());
      }
      if (value.value()) {
        spots.angles.push_back(*value.value());
      }
    }
  }

  // Starts from the defaults, so a tolerance left blank keeps its default value and does not
  // become zero.
  Indexing_Tolerances tolerances;
  const auto r_tolerance = entry_value(*radius_tolerance_, "R tolerance");
  const auto angle_tolerance = entry_value(*angle_tolerance_, "angle tolerance");
  if (!r_tolerance || !angle_tolerance) {
    return refuse(!r_tolerance ? r_tolerance.error() : angle_tolerance.error());
  }
  if (r_tolerance.value()) {
    tolerances.radius_fraction = *r_tolerance.value() / percent;
  }
  if (angle_tolerance.value()) {
    tolerances.angle = *angle_tolerance.value();
  }

  Result<std::vector<Zone_Candidate>> found = search_(spots, tolerances);
  if (!found) {
    return refuse(found.error());
  }
  candidates_ = std::move(found).value();
  // The tail is dropped, which is right just as long as the search function returns its best
  // candidates first. The status line counts what is kept, so 80 found are reported as 50.
  if (candidates_.size() > static_cast<std::size_t>(shown_candidates)) {
    candidates_.resize(shown_candidates);
  }
  // Row n of the list must stay candidates_[n]; sorting or filtering the list alone would make
  // chosen() return another zone.
  for (const Zone_Candidate& candidate : candidates_) {
    list_->addItem(candidate_text(candidate, notation_));
  }
  status_->setText(candidates_found_text(candidates_.size()));
  if (!candidates_.empty()) {
    // Selecting the first row also enables Show through the currentRowChanged connection, so the
    // best candidate can be accepted at once.
    list_->setCurrentRow(0);
  }
}

std::optional<Zone_Candidate> Index_Dialog::chosen() const {
  const int row = list_->currentRow();
  // Covers both no selection, where the row is -1, and an empty list.
  if (row < 0 || static_cast<std::size_t>(row) >= candidates_.size()) {
    return std::nullopt;
  }
  return candidates_[static_cast<std::size_t>(row)];
}

std::optional<Zone_Candidate> run_index_dialog(QWidget* parent, const Zone_Search& search,
                                               const std::vector<Screen_Position>& selected,
                                               Index_Notation notation) {
  // The dialog lives on the stack, and chosen() is asked after exec() returns, while the list and
  // its current row still exist. Closing or cancelling gives nothing even if a row was selected.
  Index_Dialog dialog(parent, search, selected, notation);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.chosen();
}

}  // namespace orlenta
