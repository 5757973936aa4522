#include "widgets/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace orlenta {

std::optional<QString> Modal_Dialogs::ask_save_path(QWidget* parent, const QString& title,
                                                    const QString& default_suffix,
                                                    const QStringList& filters) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(default_suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

void Modal_Dialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::critical(parent, title, text);
}

}  // namespace orlenta
