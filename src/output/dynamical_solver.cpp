/*
 * Solves on a worker thread, from copies of the inputs, and takes the answer back through a future
 * watcher. Older requests are not cancelled but run to their end, and a generation number tells
 * their answers from the newest.
 */
#include "output/dynamical_solver.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "dynamical/pass_conditions.h"
#include "session/state_computation.h"

namespace orlenta {

namespace {

// The worker's answer; QFuture keeps its results by copy.
using Shared_Answer = std::shared_ptr<const Result<Bloch_Solution>>;

}  // namespace

Dynamical_Solver::Dynamical_Solver(const Crystal_Structure& structure, QObject* parent)
    : QObject(parent), structure_(structure), solver_(solve_bloch) {
  setObjectName("dynamical_solver");
}

void Dynamical_Solver::solve(const Parameter_State& state) {
  const Bloch_Conditions conditions = pass_conditions(state);
  if (zone_ && *zone_ == conditions.zone) {
    return;
  }
  zone_ = conditions.zone;
  solution_.reset();
  solving_ = true;
  const unsigned generation = ++generation_;
  auto* watcher = new QFutureWatcher<Shared_Answer>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    // With requests 1 and 2 under way, answer 1 finds generation_ at 2 and leaves solving_ and
    // solution_ alone.
    if (generation != generation_) {
      return;
    }
    solving_ = false;
    const Shared_Answer answer = watcher->result();
    if (!*answer) {
      // Forgetting the zone lets the same one be tried again.
      zone_.reset();
      emit failed(QString::fromStdString(answer->error()));
      return;
    }
    // Points at the solution inside the answer and shares ownership of the whole, so nothing is
    // copied.
    solution_ = std::shared_ptr<const Bloch_Solution>(answer, &answer->value());
    emit solved();
  });
  watcher->setFuture(QtConcurrent::run(
      [solver = solver_, structure = on_pass_cell(structure_, state), conditions] {
        return std::make_shared<const Result<Bloch_Solution>>(solver(structure, conditions));
      }));
}

}  // namespace orlenta
