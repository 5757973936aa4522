// The Bloch waves of the shown pass, solved off the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "base/result.h"
#include "dynamical/bloch_solution.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// Solves a structure under conditions: solve_bloch, or a stand-in under test. Runs on a worker
// thread.
using Bloch_Solver =
    std::function<Result<Bloch_Solution>(const Crystal_Structure&, const Bloch_Conditions&)>;

// One solution at a time, for the zone last asked for: a request for another zone while one is
// solving drops the older answer when it comes.
class Dynamical_Solver : public QObject {
  Q_OBJECT

 public:
  Dynamical_Solver(const Crystal_Structure& structure, QObject* parent);

  void set_solver(Bloch_Solver solver) { solver_ = std::move(solver); }

  // Starts solving the pass of `state` (its cell, voltage and zone) unless that zone is solved
  // or on its way.
  void solve(const Parameter_State& state);

  // The solution of the zone last asked for; null while it is being solved or when it failed.
  const Bloch_Solution* solution() const { return solution_.get(); }
  bool solving() const { return solving_; }

 signals:
  void solved();
  void failed(const QString& reason);

 private:
  Crystal_Structure structure_;
  Bloch_Solver solver_;
  std::optional<Zone_Axis> zone_;
  std::shared_ptr<const Bloch_Solution> solution_;
  unsigned generation_ = 0;
  bool solving_ = false;
};

}  // namespace orlenta
