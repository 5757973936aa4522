/*
 * Runs Qt's stock dialogs modally and turns their outcomes into optionals, so a cancel is an empty
 * result and not a special value. The two path dialogs are built by hand because they need modes
 * and filters set before exec(); the others use Qt's static helpers. filter_suffix keeps the save
 * dialog's default extension in step with the chosen filter.
 */
#include "widgets/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>

namespace orlenta {

QString filter_suffix(const QString& filter, const QString& fallback) {
  // The extension must be followed by a space, a semicolon or the closing bracket. "(*.tif
  // *.tiff)" gives "tif", while "(*.*)" and "(*.tar.gz)" do not match and give the fallback.
  static const QRegularExpression first_pattern(QStringLiteral(R"(\(\s*\*\.([A-Za-z0-9]+)[\s;)])"));
  const QRegularExpressionMatch match = first_pattern.match(filter);
  return match.hasMatch() ? match.captured(1) : fallback;
}

std::optional<QString> Modal_Dialogs::ask_save_path(QWidget* parent, const QString& title,
                                                    const QString& default_suffix,
                                                    const QStringList& filters) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  // filterSelected reports only later choices by the user, so the suffix of the filter selected at
  // the start is set here.
  dialog.setDefaultSuffix(filter_suffix(dialog.selectedNameFilter(), default_suffix));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, default_suffix](const QString& filter) {
                     dialog.setDefaultSuffix(filter_suffix(filter, default_suffix));
                   });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> Modal_Dialogs::ask_open_path(QWidget* parent, const QString& title,
                                                    const QStringList& filters) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

void Modal_Dialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::critical(parent, title, text);
}

std::optional<QString> Modal_Dialogs::ask_text(QWidget* parent, const QString& title,
                                               const QString& label, const QString& initial) {
  bool accepted = false;
  const QString text =
      QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &accepted);
  // The flag tells a cancel from an empty text that was accepted, which is returned as an empty
  // string.
  if (!accepted) {
    return std::nullopt;
  }
  return text;
}

std::optional<int> Modal_Dialogs::ask_choice(QWidget* parent, const QString& title,
                                             const QString& label, const QStringList& items) {
  bool accepted = false;
  const QString chosen = QInputDialog::getItem(parent, title, label, items, 0, false, &accepted);
  if (!accepted || !items.contains(chosen)) {
    return std::nullopt;
  }
  // The dialog returns the item's text, so with equal items the first one's index results:
  // choosing the last of "P", "I", "P" gives 0.
  return static_cast<int>(items.indexOf(chosen));
}

}  // namespace orlenta
