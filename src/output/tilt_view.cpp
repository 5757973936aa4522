/*
 * Shows a stereogram for a tilting holder and turns typed angles and clicks on poles into new
 * holder states. The window keeps three things that query() reads together: the orientation in
 * setup_, the holder's profile_ and its current_ angles. Typed fields pass through read_fields,
 * which changes this state only when everything is valid, and a click changes it only for a
 * reachable pole; both then call redraw, which computes the picture and hands it to the canvas.
 * The canvas paints and reports pointer positions, while hover and click look up the pole there.
 * The profile is written to QSettings whenever valid fields are read.
 */
#include "output/tilt_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "base/text_to_number.h"
#include "crystal/four_index.h"
#include "figure/figure_resolution.h"
#include "indexing/index_text.h"
#include "widgets/styles.h"

namespace orlenta {
namespace {

const QString axis_key = QStringLiteral("holder/alpha_axis_deg");
const QString alpha_sign_key = QStringLiteral("holder/alpha_sign");
const QString beta_sign_key = QStringLiteral("holder/beta_sign");
const QString alpha_limit_key = QStringLiteral("holder/alpha_limit_deg");
const QString beta_limit_key = QStringLiteral("holder/beta_limit_deg");

std::string zone_text(const Zone_Axis& z, bool four_index) {
  return orlenta::zone_text(z, four_index ? Index_Notation::four : Index_Notation::three);
}

// Two decimals, never "-0.00".
std::string angle_text(double value) {
  // Rounding first turns a value such as -0.004 into -0, which compares equal to 0 and is then
  // replaced by a plain 0.0.
  const double rounded = std::round(value * 100) / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", rounded == 0 ? 0.0 : rounded);
  return std::string(text) + "\u00b0";
}

std::string pole_text(const Stereogram_Pole& pole, const Zone_Axis& from, bool four_index) {
  return zone_text(pole.zone, four_index) + ": \u03b1 = " + angle_text(pole.angles.alpha_deg) +
         ", \u03b2 = " + angle_text(pole.angles.beta_deg) + ", " + angle_text(pole.angle_deg) +
         " from " + zone_text(from, four_index) +
         (pole.reachable ? "" : ", beyond the holder's limits");
}

// Up to twelve significant digits without padding zeros, so 30 is shown as "30" and 0.1 as "0.1".
QString number_text(double value) {
  return QString::number(value, 'g', 12);
}

// The sign travels as the item's integer data, because the label "−1" is written with a
// typographic minus. Any sign other than 1 selects the −1 item.
QComboBox* sign_box(QWidget* parent, const QString& name, int sign) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->addItem(QStringLiteral("+1"), 1);
  box->addItem(QStringLiteral("\u22121"), -1);
  box->setCurrentIndex(sign == 1 ? 0 : 1);
  return box;
}

QLineEdit* number_edit(QWidget* parent, const QString& name, double value) {
  auto* edit = new QLineEdit(number_text(value), parent);
  edit->setObjectName(name);
  return edit;
}

// Blanks around the number are allowed. Text that does not convert, and an infinite or NaN value,
// give nothing, so callers need no further check for finiteness.
std::optional<double> number_in(const QLineEdit& edit) {
  const Floating_Conversion value = convert_floating(edit.text().trimmed().toStdString());
  if (value.status != Conversion_Status::Converted || !std::isfinite(value.value)) {
    return std::nullopt;
  }
  return value.value;
}

}  // namespace

// A missing key falls back on its own default, but if the values together fail the check the whole
// profile is replaced by the defaults, so a stored half is not mixed with default values.
Holder_Profile stored_holder_profile(QSettings& settings) {
  Holder_Profile profile;
  profile.alpha_axis_deg = settings.value(axis_key, profile.alpha_axis_deg).toDouble();
  profile.alpha_sign = settings.value(alpha_sign_key, profile.alpha_sign).toInt();
  profile.beta_sign = settings.value(beta_sign_key, profile.beta_sign).toInt();
  profile.alpha_limit_deg = settings.value(alpha_limit_key, profile.alpha_limit_deg).toDouble();
  profile.beta_limit_deg = settings.value(beta_limit_key, profile.beta_limit_deg).toDouble();
  return check_holder_profile(profile) ? profile : Holder_Profile{};
}

void store_holder_profile(QSettings& settings, const Holder_Profile& profile) {
  settings.setValue(axis_key, profile.alpha_axis_deg);
  settings.setValue(alpha_sign_key, profile.alpha_sign);
  settings.setValue(beta_sign_key, profile.beta_sign);
  settings.setValue(alpha_limit_key, profile.alpha_limit_deg);
  settings.setValue(beta_limit_key, profile.beta_limit_deg);
}

std::string tilt_readout_text(const Stereogram_Pole& pole, const Zone_Axis& from, bool four_index) {
  return "Tilt to " + pole_text(pole, from, four_index);
}

Stereogram_Canvas::Stereogram_Canvas(QWidget* parent) : QWidget(parent) {
  setObjectName("stereogram_canvas");
  // Without tracking, Qt sends move events only while a button is held, and hovering over a pole
  // would tell nothing.
  setMouseTracking(true);
  // The side uses the same resolution as paintEvent and the pole_at lookups, so a pointer position
  // on the widget is a position in the painted figure. The fixed size keeps it that way.
  const int side = static_cast<int>(std::lround(stereogram_side_in * screen_pixels_per_inch));
  setFixedSize(side, side);
}

void Stereogram_Canvas::set_figure(Stereogram_Figure figure) {
  figure_ = std::move(figure);
  update();
}

void Stereogram_Canvas::set_highlighted(std::optional<std::size_t> pole) {
  // Each pointer move ends here through hover, so a repaint is asked for only when the highlighted
  // pole really changes.
  if (figure_.highlighted != pole) {
    figure_.highlighted = pole;
    update();
  }
}

void Stereogram_Canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_stereogram(painter, figure_, screen_pixels_per_inch);
}

void Stereogram_Canvas::mouseMoveEvent(QMouseEvent* event) {
  emit pointer_moved(event->position());
}

void Stereogram_Canvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit clicked(event->position());
  }
}

Tilt_View::Tilt_View(Tilt_Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Window), setup_(std::move(setup)) {
  setObjectName("tilt_view");
  setWindowTitle("Tilt");
  QSettings settings;
  profile_ = stored_holder_profile(settings);

  auto* fields = new QGridLayout;
  // Each logical column takes two grid columns: the label at 2 * column and its field at 2 *
  // column + 1, so column 1 fills grid columns 2 and 3.
  const auto add = [this, fields](int row, int column, const QString& text, QWidget* field) {
    auto* label = new QLabel(text, this);
    label->setFont(style_font(Style::Label));
    fields->addWidget(label, row, 2 * column);
    fields->addWidget(field, row, 2 * column + 1);
  };
  axis_edit_ = number_edit(this, "alpha_axis_edit", profile_.alpha_axis_deg);
  alpha_sign_box_ = sign_box(this, "alpha_sign_box", profile_.alpha_sign);
  beta_sign_box_ = sign_box(this, "beta_sign_box", profile_.beta_sign);
  alpha_limit_edit_ = number_edit(this, "alpha_limit_edit", profile_.alpha_limit_deg);
  beta_limit_edit_ = number_edit(this, "beta_limit_edit", profile_.beta_limit_deg);
  alpha_edit_ = number_edit(this, "alpha_edit", 0.0);
  beta_edit_ = number_edit(this, "beta_edit", 0.0);
  add(0, 0, QStringLiteral("\u03b1 axis \u03c6 (deg)"), axis_edit_);
  add(0, 1, QStringLiteral("\u03b1 sign"), alpha_sign_box_);
  add(0, 2, QStringLiteral("\u03b2 sign"), beta_sign_box_);
  add(1, 0, QStringLiteral("\u03b1 limit (deg)"), alpha_limit_edit_);
  add(1, 1, QStringLiteral("\u03b2 limit (deg)"), beta_limit_edit_);
  add(2, 0, QStringLiteral("\u03b1 now (deg)"), alpha_edit_);
  add(2, 1, QStringLiteral("\u03b2 now (deg)"), beta_edit_);
  tilt_x_edit_ = number_edit(this, "crystal_tilt_x_edit", setup_.crystal_tilt.x_deg);
  tilt_y_edit_ = number_edit(this, "crystal_tilt_y_edit", setup_.crystal_tilt.y_deg);
  add(3, 0, QStringLiteral("crystal tilt x (deg)"), tilt_x_edit_);
  add(3, 1, QStringLiteral("crystal tilt y (deg)"), tilt_y_edit_);

  source_label_ = new QLabel(this);
  source_label_->setObjectName("tilt_source_label");
  source_label_->setWordWrap(true);
  canvas_ = new Stereogram_Canvas(this);
  hover_label_ = new QLabel(this);
  hover_label_->setObjectName("tilt_hover_label");
  for (QLabel* label : {source_label_, hover_label_}) {
    label->setFont(style_font(Style::Label));
    label->setTextFormat(Qt::PlainText);
  }

  auto* column = new QVBoxLayout(this);
  column->addLayout(fields);
  column->addWidget(source_label_);
  column->addWidget(canvas_);
  column->addWidget(hover_label_);

  // The connections come after the fields have been filled, so setting the starting values cannot
  // call read_fields on a half-built window.
  for (QLineEdit* edit :
       {axis_edit_, alpha_limit_edit_, beta_limit_edit_, alpha_edit_, beta_edit_}) {
    connect(edit, &QLineEdit::editingFinished, this, &Tilt_View::read_fields);
  }
  for (QLineEdit* edit : {tilt_x_edit_, tilt_y_edit_}) {
    connect(edit, &QLineEdit::editingFinished, this, &Tilt_View::read_crystal_tilt);
  }
  for (QComboBox* box : {alpha_sign_box_, beta_sign_box_}) {
    connect(box, &QComboBox::currentIndexChanged, this, &Tilt_View::read_fields);
  }
  connect(canvas_, &Stereogram_Canvas::pointer_moved, this, &Tilt_View::hover);
  connect(canvas_, &Stereogram_Canvas::clicked, this, &Tilt_View::click);
  redraw();
}

const Stereogram_Figure& Tilt_View::figure() const {
  return canvas_->figure();
}

QString Tilt_View::source_text() const {
  return source_label_->text();
}

QString Tilt_View::hover_text() const {
  return hover_label_->text();
}

// Works on a copy of the profile and returns at the first fault, so profile_, current_, the
// settings and the picture stay as they were until all fields hold together. The orientation is
// not touched: the same zone is then taken as the one seen at the newly typed angles.
void Tilt_View::read_fields() {
  Holder_Profile profile = profile_;
  const std::optional<double> axis = number_in(*axis_edit_);
  const std::optional<double> alpha_limit = number_in(*alpha_limit_edit_);
  const std::optional<double> beta_limit = number_in(*beta_limit_edit_);
  const std::optional<double> alpha = number_in(*alpha_edit_);
  const std::optional<double> beta = number_in(*beta_edit_);
  if (!axis || !alpha_limit || !beta_limit || !alpha || !beta) {
    source_label_->setText(QStringLiteral("Every angle must be a number of degrees."));
    return;
  }
  profile.alpha_axis_deg = *axis;
  profile.alpha_sign = alpha_sign_box_->currentData().toInt();
  profile.beta_sign = beta_sign_box_->currentData().toInt();
  profile.alpha_limit_deg = *alpha_limit;
  profile.beta_limit_deg = *beta_limit;
  if (const Status valid = check_holder_profile(profile); !valid) {
    source_label_->setText(QString::fromStdString("The profile is not taken: " + valid.error()));
    return;
  }
  const Holder_Angles current{*alpha, *beta};
  // The angles are held against the new limits, not the old ones. Lowering the alpha limit to 20
  // while alpha now is 25 is therefore refused until the angle is changed too.
  if (!within_limits(profile, current)) {
    source_label_->setText(QStringLiteral("The holder cannot stand beyond its limits."));
    return;
  }
  profile_ = profile;
  current_ = current;
  QSettings settings;
  store_holder_profile(settings, profile_);
  redraw();
}

// Only asks for the tilt by signal: setup_.crystal_tilt, the orientation and the stereogram stay
// unchanged here.
void Tilt_View::read_crystal_tilt() {
  const std::optional<double> x = number_in(*tilt_x_edit_);
  const std::optional<double> y = number_in(*tilt_y_edit_);
  const auto within = [](std::optional<double> angle) {
    // The empty optional is tested before it is read, and the bound itself is allowed in both
    // directions.
    return angle && std::abs(*angle) <= largest_crystal_tilt_deg;
  };
  if (!within(x) || !within(y)) {
    source_label_->setText(QStringLiteral("A crystal tilt lies within \u00b1%1 degrees.")
                               .arg(largest_crystal_tilt_deg));
    return;
  }
  emit crystal_tilt_chosen({*x, *y});
}

// Needs setup_.orientation to be set, since it is read without a test. Both callers, redraw and
// click, return earlier when there is none.
Tilt_Query Tilt_View::query() const {
  Tilt_Query query;
  query.crystal = setup_.crystal;
  query.zone = setup_.orientation->zone;
  query.spot = setup_.orientation->spot;
  query.spot_angle_deg = setup_.orientation->spot_angle_deg;
  query.current = current_;
  query.profile = profile_;
  return query;
}

void Tilt_View::redraw() {
  // The old hover text belongs to a pole of the picture about to be replaced.
  hover_label_->clear();
  if (!setup_.orientation) {
    // A figure with only a message replaces the old one, so poles of an earlier picture can be
    // neither seen nor clicked.
    Stereogram_Figure empty;
    empty.message = no_orientation_text;
    canvas_->set_figure(std::move(empty));
    source_label_->setText(QString::fromUtf8(no_orientation_text));
    return;
  }
  Result<Stereogram> picture = stereogram(query(), setup_.bands);
  if (!picture) {
    Stereogram_Figure empty;
    empty.message = "No stereogram: " + picture.error();
    canvas_->set_figure(std::move(empty));
    source_label_->setText(QString::fromStdString(empty.message));
    return;
  }
  canvas_->set_figure(stereogram_figure(std::move(picture).value(), setup_.four_index));
  source_label_->setText(QString::fromStdString(setup_.orientation->source));
}

// One lookup drives both the highlight and the text, so they name the same pole; with no pole
// under the pointer both are cleared.
void Tilt_View::hover(QPointF device) {
  const std::optional<std::size_t> pole = pole_at(figure(), screen_pixels_per_inch, device);
  canvas_->set_highlighted(pole);
  hover_label_->setText(
      pole && setup_.orientation
          ? QString::fromStdString(pole_text(figure().picture.poles[*pole],
                                             setup_.orientation->zone, setup_.four_index))
          : QString());
}

void Tilt_View::click(QPointF device) {
  const std::optional<std::size_t> index = pole_at(figure(), screen_pixels_per_inch, device);
  if (!index || !setup_.orientation) {
    return;
  }
  // A copy, not a reference: redraw below replaces the figure that holds the poles, and receivers
  // of the signal run before that.
  const Stereogram_Pole pole = figure().picture.poles[*index];
  // Sent before the reach is tested, so a pole beyond the limits is announced as well. The second
  // argument is the zone at the centre before the holder moves.
  emit zone_chosen(pole, setup_.orientation->zone);
  if (!pole.reachable) {
    return;
  }
  // The holder goes there: the zone comes to the centre, seen as the tilt turns it.
  const Result<Seen_Zone> seen = seen_after_tilt(query(), pole.zone, pole.angles);
  // Nothing has been changed up to here, so a failure leaves the angles, the fields and the
  // orientation agreeing with each other.
  if (!seen) {
    return;
  }
  // The angles and the orientation must change together, because query() treats the zone as the
  // one seen at current_. Filling the fields with setText does not emit editingFinished, so
  // read_fields does not run in between.
  current_ = pole.angles;
  alpha_edit_->setText(number_text(current_.alpha_deg));
  beta_edit_->setText(number_text(current_.beta_deg));
  setup_.orientation = Tilt_Orientation{seen->zone, seen->spot, seen->spot_angle_deg,
                                        "Tilted to " + zone_text(seen->zone, setup_.four_index) +
                                            " at \u03b1 = " + angle_text(current_.alpha_deg) +
                                            ", \u03b2 = " + angle_text(current_.beta_deg) +
                                            ", the crystal as before."};
  redraw();
}

}  // namespace orlenta
