// Dialogs that answer at once and record each request, for the window tests.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "widgets/dialogs.h"

namespace orlenta::test {

// Answers every dialog at once and records it: the save dialog with `answer` (nothing: the user
// cancels). A suite in which a dialog must not open turns it off, and its opening fails the test.
class Fake_Dialogs : public Dialogs {
 public:
  struct Save_Request {
    QWidget* parent;
    QString title;
    QString default_suffix;
    QStringList filters;
  };
  struct Open_Request {
    QWidget* parent;
    QString title;
    QStringList filters;
  };
  struct Error_Box {
    QWidget* parent;
    QString title;
    QString text;
  };

  std::optional<QString> answer;
  bool saves_allowed = true;
  bool errors_allowed = true;
  std::optional<QString> open_answer;  // the open dialog's answer (nothing: the user cancels)
  std::vector<Save_Request> save_requests;
  std::vector<Open_Request> open_requests;
  std::vector<Error_Box> error_boxes;
  // The text dialog: `text_answer` typed over the initial text, else the initial text taken;
  // with `text_cancelled` the user cancels.
  struct Text_Request {
    QString title;
    QString label;
    QString initial;
  };
  std::optional<QString> text_answer;
  bool text_cancelled = false;
  std::vector<Text_Request> text_requests;
  // The choice dialog: the item at `choice_answer` (nothing: the user cancels).
  struct Choice_Request {
    QString title;
    QStringList items;
  };
  std::optional<int> choice_answer;
  std::vector<Choice_Request> choice_requests;

  std::optional<QString> ask_save_path(QWidget* parent, const QString& title,
                                       const QString& default_suffix,
                                       const QStringList& filters) override {
    if (!saves_allowed) {
      ADD_FAILURE() << "unexpected save dialog " << title.toStdString();
    }
    save_requests.push_back({parent, title, default_suffix, filters});
    return answer;
  }

  std::optional<QString> ask_open_path(QWidget* parent, const QString& title,
                                       const QStringList& filters) override {
    open_requests.push_back({parent, title, filters});
    return open_answer;
  }

  void show_error(QWidget* parent, const QString& title, const QString& text) override {
    if (!errors_allowed) {
      ADD_FAILURE() << "unexpected error box " << title.toStdString() << ": " << text.toStdString();
    }
    error_boxes.push_back({parent, title, text});
  }

  std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label,
                                  const QString& initial) override {
    text_requests.push_back({title, label, initial});
    if (text_cancelled) {
      return std::nullopt;
    }
    return text_answer ? *text_answer : initial;
  }

  std::optional<int> ask_choice(QWidget*, const QString& title, const QString&,
                                const QStringList& items) override {
    choice_requests.push_back({title, items});
    return choice_answer;
  }

  int errors() const { return static_cast<int>(error_boxes.size()); }
};

}  // namespace orlenta::test
